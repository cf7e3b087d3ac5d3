// Whether GDK runs on a plain X server, where the pointer can be read
// wherever it is, rather than on Xwayland, which sees it only over X11
// windows. Main thread.
#pragma once

#include <gdk/gdk.h>

namespace brindlow::linux_shell {

bool on_plain_x11(GdkDisplay* display);

}  // namespace brindlow::linux_shell
