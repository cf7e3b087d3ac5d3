// Binding a Wayland global on GDK's own connection. Main thread.
#pragma once

#include <cstdint>

struct wl_display;
struct wl_interface;
struct wl_proxy;

namespace brindlow::linux_shell::wayland {

// Binds the compositor's `iface` at up to `max_version` (the version bound in
// `version`), or none when it is not offered. The object's events come with
// GDK's own dispatch of the connection.
wl_proxy* bind_global(wl_display* display, const wl_interface* iface, uint32_t max_version,
                      uint32_t* version = nullptr);

}  // namespace brindlow::linux_shell::wayland
