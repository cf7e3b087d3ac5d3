/*
 * Finds the compositor's relative pointer manager through a private event queue, then moves it to
 * the default queue, so each move reaches `moved_` during GDK's dispatch. create() tries attach()
 * once; with no pointer on the seat that does nothing and may be repeated, as the backend does at
 * each button press. The object is its own listener data, so it must stay at one address while its
 * proxy lives.
 */
#include "host/platform/linux/wayland/relative_pointer.h"

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <cstring>

#include "relative-pointer-unstable-v1-client-protocol.h"

namespace brindlow::linux_shell {

std::unique_ptr<RelativePointer> RelativePointer::create(GdkDisplay* display,
                                                         std::function<void(double, double)> moved) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  wl_display* wl = gdk_wayland_display_get_wl_display(display);
  struct Found {
    wl_registry* registry = nullptr;
    zwp_relative_pointer_manager_v1* manager = nullptr;
  } found;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* f = static_cast<Found*>(data);
        if (f->manager || std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) != 0) return;
        f->manager = static_cast<zwp_relative_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
      },
      [](void*, wl_registry*, uint32_t) {},
  };
  // A queue of our own, so the round trip dispatches nothing of GDK's.
  wl_event_queue* queue = wl_display_create_queue(wl);
  // Objects made through the wrapper start on its queue. Moving the registry there after creating
  // it would leave a gap in which another dispatch could take its events.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(wl));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  found.registry = wl_display_get_registry(wrapped);
  wl_registry_add_listener(found.registry, &listener, &found);
  // The globals arrive before the answer to this round trip, so a manager still null afterwards is
  // not offered.
  wl_display_roundtrip_queue(wl, queue);
  wl_registry_destroy(found.registry);
  wl_proxy_wrapper_destroy(wrapped);
  if (!found.manager) {
    wl_event_queue_destroy(queue);
    return nullptr;
  }
  // Its events come with GDK's own dispatch from now on.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(found.manager), nullptr);
  // The queue goes last: by now the registry and wrapper are destroyed and the manager has left
  // it.
  wl_event_queue_destroy(queue);
  std::unique_ptr<RelativePointer> out(new RelativePointer());
  out->display_ = display;
  out->manager_ = found.manager;
  out->moved_ = std::move(moved);
  out->attach();
  return out;
}

RelativePointer::~RelativePointer() {
  if (pointer_) zwp_relative_pointer_v1_destroy(pointer_);
  if (manager_) zwp_relative_pointer_manager_v1_destroy(manager_);
}

void RelativePointer::attach() {
  if (pointer_) return;
  GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display_));
  wl_pointer* wl = device ? gdk_wayland_device_get_wl_pointer(device) : nullptr;
  if (!wl) return;
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const zwp_relative_pointer_v1_listener listener = {&RelativePointer::on_motion};
  pointer_ = zwp_relative_pointer_manager_v1_get_relative_pointer(manager_, wl);
  zwp_relative_pointer_v1_add_listener(pointer_, &listener, this);
}

void RelativePointer::on_motion(void* self, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx,
                                wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
  auto* rp = static_cast<RelativePointer*>(self);
  // Wayland's fixed-point numbers count 1/256ths: a raw 384 is passed on as 1.5.
  rp->moved_(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
}

}  // namespace brindlow::linux_shell
