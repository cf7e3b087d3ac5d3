/*
 * Finds one global by its interface name and binds it without disturbing GDK's event handling. A
 * registry on a private queue lists the globals during one blocking round trip, on_global notes
 * the match in a Search on the stack, and the bound object is then moved to the default queue. The
 * caller owns the returned proxy.
 */
#include "host/platform/linux/wayland/globals.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace brindlow::linux_shell::wayland {

namespace {

struct Search {
  const wl_interface* iface;
  uint32_t max_version;
  // Zero means nothing found yet.
  uint32_t name = 0;
  uint32_t version = 0;
};

void on_global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  auto* s = static_cast<Search*>(data);
  // The first match wins, so with several globals of one interface, such as seats, the later ones
  // are passed over.
  if (s->name == 0 && std::strcmp(interface, s->iface->name) == 0) {
    s->name = name;
    // Binding above the offered version is a protocol error: with a maximum of 3, an offer of 5
    // gives 3 and an offer of 1 gives 1.
    s->version = std::min(version, s->max_version);
  }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistry = {on_global, on_global_remove};

}  // namespace

wl_proxy* bind_global(wl_display* display, const wl_interface* iface, uint32_t max_version,
                      uint32_t* version) {
  // The registry round trip runs on a queue of its own, so GDK's events are
  // not dispatched from inside it.
  wl_event_queue* queue = wl_display_create_queue(display);
  // A new object inherits its parent's queue. Creating the registry from a wrapper puts it on the
  // private queue from the start, with no moment in which its events could land on GDK's.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  Search search{iface, max_version};
  wl_registry_add_listener(registry, &kRegistry, &search);
  wl_proxy* bound = nullptr;
  if (wl_display_roundtrip_queue(display, queue) >= 0 && search.name != 0) {
    bound = static_cast<wl_proxy*>(wl_registry_bind(registry, search.name, iface, search.version));
    // From here on its events arrive with GDK's.
    wl_proxy_set_queue(bound, nullptr);
    if (version) *version = search.version;
  }
  // Registry and wrapper belong to the queue, so they go before it.
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapper);
  wl_event_queue_destroy(queue);
  return bound;
}

}  // namespace brindlow::linux_shell::wayland
