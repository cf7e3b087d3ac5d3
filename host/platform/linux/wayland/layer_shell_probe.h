// What the Wayland session offers, asked before GTK starts.
#pragma once

#include "host/platform/linux/backend_choice.h"

namespace brindlow::linux_shell {

// Connects to WAYLAND_DISPLAY (if set) and lists the compositor's globals.
DisplaySession probe_display_session();

}  // namespace brindlow::linux_shell
