// JavaScriptCore's top tier (FTL) compiles the page's hottest function some
// seven minutes into a fight. Its compiler thread's malloc arena grows by
// about 22 MB in those seconds and the process never gives it back, so a
// long run ends that much larger than its fifth minute; without the tier the
// web process stays flat for half an hour. The page's own script is a small
// part of a frame (WebKit's rendering and compositing are most of it), so the
// tier is worth only a few points of a core in a long fight. Set before GTK
// starts, so the web processes inherit it; a value the user set is kept.
#include <cstdlib>

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

void LinuxPlatform::Impl::tune_script_engine() { setenv("JSC_useFTLJIT", "false", /*overwrite=*/0); }

}  // namespace brindlow::linux_shell
