// Mesa's software rasteriser (llvmpipe), used where there is no GPU driver.
// By default it starts a worker thread per core and hands each frame round
// them in bins; for an overlay whose frames are a few small figures on a
// large empty surface the handoffs cost more CPU than the parallel work saves
// (measured on two cores: about a sixth of the web process while fighting).
// One worker keeps that saving and still lets the page go on while a frame
// is drawn, so a drag loses less smoothness than with none. Mesa alone reads the
// variable, so a GPU driver is untouched, and a value the user set is kept.
//
// WebKit paints its layers with Skia through GL unless told to paint on the
// CPU. Without a GPU that GL is llvmpipe, i.e. the CPU anyway, and the GL
// path's caches hold 50-70 MB more for the same frames at the same CPU cost,
// so there the web process paints on the CPU; with a GPU it keeps its default.
#include "host/platform/linux/software_gl.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

bool software_gl_expected(const char* dri_dir, const char* libgl_always_software) {
  if (libgl_always_software && *libgl_always_software && std::strcmp(libgl_always_software, "0") != 0) {
    return true;
  }
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return false;
  }
  return true;
}

bool LinuxPlatform::Impl::tune_software_gl() {
  setenv("LP_NUM_THREADS", "1", /*overwrite=*/0);
  const bool software = software_gl_expected("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  if (software) setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", /*overwrite=*/0);
  return software;
}

// WebKit hides the GL renderer's name from pages, so they learn it from here.
bool LinuxPlatform::software_gl() const { return impl_->software_gl; }

}  // namespace brindlow::linux_shell
