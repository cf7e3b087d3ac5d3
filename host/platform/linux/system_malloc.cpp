// WebKit's own allocator (libpas) gives memory back from a scavenger thread
// that wakes eight times a second for as long as anything in the process
// allocated lately, which a page with a one-second clock always has: in an
// idle web process that thread alone was about a third of its CPU. WebKit's
// `Malloc` switch puts it on the system allocator, which has no such thread.
// It also turns off JavaScriptCore's Gigacage, which guards against hostile
// script; the pages run only our own code from the embedded assets. Set
// before GTK starts, so the web and network processes inherit it; a value
// the user set is kept.
//
// glibc's malloc raises its trim and mapping thresholds each time a large
// block is freed, so a process that once held large buffers keeps their
// memory for good. A trim threshold set by hand pins both at their starting
// values (128 KiB): the web and network processes then held 5-18 MB less in
// every state at no CPU we could measure. glibc reads it as the process
// starts, so only they see it.
#include <cstdlib>

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

void LinuxPlatform::Impl::use_system_malloc() {
  setenv("Malloc", "1", /*overwrite=*/0);
  setenv("MALLOC_TRIM_THRESHOLD_", "131072", /*overwrite=*/0);
}

}  // namespace brindlow::linux_shell
