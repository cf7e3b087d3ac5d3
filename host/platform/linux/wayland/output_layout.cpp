/*
 * Gives the logical position and size of a monitor as reported through xdg-output. create() binds
 * the manager, logical() makes one xdg-output object per monitor on first request and caches it,
 * and on_monitor_removed drops the entry when the monitor goes. First answers are awaited on a
 * private queue, so the caller gets them at once without GDK's events being dispatched in the
 * middle of its work. Afterwards the objects sit on the default queue, and later changes arrive
 * through GDK's dispatch.
 */
#include "host/platform/linux/wayland/output_layout.h"

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <cstring>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace brindlow::linux_shell {

namespace {

// Runs `make` with new objects on a queue of our own, waits for the
// compositor's answers to them, then hands the objects to GDK's dispatch.
template <class F>
void on_private_queue(wl_display* wl, F make) {
  wl_event_queue* queue = wl_display_create_queue(wl);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(wl));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  // Objects made from the wrapped display inherit the private queue. The one returned is moved to
  // the default queue below; null means there is nothing left to move.
  wl_proxy* made = make(wrapped, queue);
  // Blocks for the compositor's reply but dispatches this queue only; events for GDK wait in
  // theirs.
  wl_display_roundtrip_queue(wl, queue);
  if (made) wl_proxy_set_queue(made, nullptr);
  wl_proxy_wrapper_destroy(wrapped);
  // By now no live object may still be on this queue, so each make function has to move or destroy
  // the others it created.
  wl_event_queue_destroy(queue);
}

}  // namespace

std::unique_ptr<OutputLayout> OutputLayout::create(GdkDisplay* display) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  struct Found {
    zxdg_output_manager_v1* manager = nullptr;
  } found;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        auto* f = static_cast<Found*>(data);
        if (f->manager || std::strcmp(interface, zxdg_output_manager_v1_interface.name) != 0) return;
        // Version 3 is the highest this code uses: an offer of 2 binds 2, an offer of 4 binds 3.
        f->manager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, version < 3 ? version : 3));
      },
      [](void*, wl_registry*, uint32_t) {},
  };
  wl_registry* registry = nullptr;
  on_private_queue(gdk_wayland_display_get_wl_display(display),
                   [&](wl_display* wrapped, wl_event_queue* queue) {
                     registry = wl_display_get_registry(wrapped);
                     wl_registry_add_listener(registry, &listener, &found);
                     // The globals must be in before the manager can be moved, so this waits here
                     // and does not rely on the helper's later round trip.
                     wl_display_roundtrip_queue(gdk_wayland_display_get_wl_display(display), queue);
                     // The manager inherited the private queue from the registry and outlives it,
                     // so it moves to the default queue before the helper destroys the private
                     // one.
                     if (found.manager)
                       wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(found.manager), nullptr);
                     wl_registry_destroy(registry);
                     return static_cast<wl_proxy*>(nullptr);
                   });
  if (!found.manager) return nullptr;
  std::unique_ptr<OutputLayout> out(new OutputLayout());
  out->display_ = display;
  out->manager_ = found.manager;
  // The signal carries a bare pointer to the object; the destructor disconnects it.
  g_signal_connect(display, "monitor-removed", G_CALLBACK(&OutputLayout::on_monitor_removed), out.get());
  return out;
}

OutputLayout::~OutputLayout() {
  g_signal_handlers_disconnect_by_data(display_, this);
  // The outputs were made by the manager and go before it.
  for (auto& [monitor, output] : outputs_) zxdg_output_v1_destroy(output->xdg);
  zxdg_output_manager_v1_destroy(manager_);
}

void OutputLayout::on_monitor_removed(GdkDisplay*, GdkMonitor* monitor, gpointer self) {
  auto* layout = static_cast<OutputLayout*>(self);
  auto it = layout->outputs_.find(monitor);
  // Only monitors that logical() was asked about have an entry.
  if (it == layout->outputs_.end()) return;
  zxdg_output_v1_destroy(it->second->xdg);
  // The key is a bare pointer. If the entry stayed, a later monitor allocated at the same address
  // would get the old one's rectangle.
  layout->outputs_.erase(it);
}

// The first call for a monitor blocks for a round trip; later calls read the cache. An empty
// result means there is no usable layout, so callers need a fallback.
std::optional<GdkRectangle> OutputLayout::logical(GdkMonitor* monitor) {
  auto it = outputs_.find(monitor);
  if (it == outputs_.end()) {
    wl_output* wl = gdk_wayland_monitor_get_wl_output(monitor);
    if (!wl) return std::nullopt;
    auto output = std::make_unique<Output>();
    // Position and size come as separate events, so each is stored in pending and followed by
    // settle(). From version 3 the done event is deprecated and may not come, so it cannot be the
    // only trigger. Name and description are unused but need a handler, as libwayland aborts on a
    // null one.
    static const zxdg_output_v1_listener listener = {
        [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
          auto* o = static_cast<Output*>(data);
          o->pending.x = x;
          o->pending.y = y;
          o->settle();
        },
        [](void* data, zxdg_output_v1*, int32_t w, int32_t h) {
          auto* o = static_cast<Output*>(data);
          o->pending.width = w;
          o->pending.height = h;
          o->settle();
        },
        [](void* data, zxdg_output_v1*) { static_cast<Output*>(data)->settle(); },
        [](void*, zxdg_output_v1*, const char*) {},
        [](void*, zxdg_output_v1*, const char*) {},
    };
    // The listener keeps this pointer. It stays valid when the unique_ptr moves into the map,
    // because the Output itself does not move.
    Output* raw = output.get();
    on_private_queue(gdk_wayland_display_get_wl_display(display_), [&](wl_display*, wl_event_queue* queue) {
      // The manager is on the default queue by now, so a wrapper on the private queue is used to
      // create the object there.
      auto* manager = static_cast<zxdg_output_manager_v1*>(wl_proxy_create_wrapper(manager_));
      wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(manager), queue);
      raw->xdg = zxdg_output_manager_v1_get_xdg_output(manager, wl);
      wl_proxy_wrapper_destroy(manager);
      zxdg_output_v1_add_listener(raw->xdg, &listener, raw);
      return reinterpret_cast<wl_proxy*>(raw->xdg);
    });
    it = outputs_.emplace(monitor, std::move(output)).first;
  }
  return it->second->known;
}

}  // namespace brindlow::linux_shell
