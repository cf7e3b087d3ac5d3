// WebKit's own allocator (libpas) returns memory from a scavenger thread that
// wakes eight times a second for as long as anything in the process allocated
// lately, which a page with a one-second clock always has: in an idle web
// process that thread alone cost about a third of its CPU. Its documented
// switch to the system allocator removes the thread; the system allocator
// gives memory back when it is freed. Set before GTK starts, so the web and
// network processes inherit it; a value the user set is kept.
#include <cstdlib>

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

void LinuxPlatform::Impl::use_system_malloc() { setenv("Malloc", "1", /*overwrite=*/0); }

}  // namespace brindlow::linux_shell
