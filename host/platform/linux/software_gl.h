#pragma once

namespace brindlow::linux_shell {

// True when Mesa will draw on the CPU: `libgl_always_software` (the value of
// LIBGL_ALWAYS_SOFTWARE, or null) asks for it, or `dri_dir` holds no render
// node for a GPU driver to open.
bool software_gl_expected(const char* dri_dir, const char* libgl_always_software);

}  // namespace brindlow::linux_shell
