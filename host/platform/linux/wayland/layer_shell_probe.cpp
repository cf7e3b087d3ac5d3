/*
 * Opens a short-lived connection of its own to the compositor, notes whether it can be reached and
 * whether it offers layer-shell, and closes it again.
 */
#include "host/platform/linux/wayland/layer_shell_probe.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace brindlow::linux_shell {

DisplaySession probe_display_session() {
  DisplaySession session;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Without this test, wl_display_connect would fall back to the default socket name when the
  // variable is unset.
  if (!name || !*name) return session;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return session;
  session.wayland = true;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
          static_cast<DisplaySession*>(data)->layer_shell = true;
      },
      [](void*, wl_registry*, uint32_t) {},
  };
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &session);
  // Blocks until the compositor has announced its globals; the listener writes into session during
  // this call, so the flag is settled before the return.
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return session;
}

}  // namespace brindlow::linux_shell
