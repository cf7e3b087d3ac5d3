/*
 * Asks the compositor to report when a seat has had no input for a given time, and passes that on
 * as true for idle and false for active. create() tries the ext protocol first and the KDE one
 * second, and keeps the protocol objects and the callback together in one IdleNotify. The
 * listeners reach the callback through a pointer to the report_ member, so destroying the object
 * is what ends the reports.
 */
#include "host/platform/linux/wayland/idle_notify.h"

#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"
#include "host/platform/linux/wayland/globals.h"
#include "kde-idle-client-protocol.h"

namespace brindlow::linux_shell::wayland {

struct IdleNotify::Objects {
  ext_idle_notifier_v1* ext_notifier = nullptr;
  ext_idle_notification_v1* ext = nullptr;
  org_kde_kwin_idle* kde_idle = nullptr;
  org_kde_kwin_idle_timeout* kde = nullptr;
};

namespace {

// The listener tables hold plain function pointers that cannot capture, so the state to report is
// a template argument and data carries only the callback.
template <bool kIdle>
void tell(void* data) {
  (*static_cast<std::function<void(bool)>*>(data))(kIdle);
}

// The order follows the protocol's events: idled first, then resumed. The KDE table below has the
// same order, idle before resumed.
constexpr ext_idle_notification_v1_listener kExt = {
    [](void* data, ext_idle_notification_v1*) { tell<true>(data); },
    [](void* data, ext_idle_notification_v1*) { tell<false>(data); },
};

constexpr org_kde_kwin_idle_timeout_listener kKde = {
    [](void* data, org_kde_kwin_idle_timeout*) { tell<true>(data); },
    [](void* data, org_kde_kwin_idle_timeout*) { tell<false>(data); },
};

}  // namespace

std::unique_ptr<IdleNotify> IdleNotify::create(wl_display* display, wl_seat* seat, uint32_t timeout_ms,
                                               std::function<void(bool)> report) {
  if (!display || !seat) return nullptr;
  std::unique_ptr<IdleNotify> out(new IdleNotify());
  out->objects_ = std::make_unique<Objects>();
  out->report_ = std::move(report);
  Objects& o = *out->objects_;
  // Points into the heap object, whose address stays the same when the unique_ptr is handed to the
  // caller. A copy of the callback on the stack would be gone by the first event.
  void* data = &out->report_;
  if (auto* p = bind_global(display, &ext_idle_notifier_v1_interface, 1)) {
    o.ext_notifier = reinterpret_cast<ext_idle_notifier_v1*>(p);
    o.ext = ext_idle_notifier_v1_get_idle_notification(o.ext_notifier, timeout_ms, seat);
    ext_idle_notification_v1_add_listener(o.ext, &kExt, data);
  } else if (auto* q = bind_global(display, &org_kde_kwin_idle_interface, 1)) {
    o.kde_idle = reinterpret_cast<org_kde_kwin_idle*>(q);
    o.kde = org_kde_kwin_idle_get_idle_timeout(o.kde_idle, seat, timeout_ms);
    org_kde_kwin_idle_timeout_add_listener(o.kde, &kKde, data);
  } else {
    // The destructor runs here with every protocol pointer still null and so destroys nothing.
    return nullptr;
  }
  // Sends the request now; otherwise it could sit in the buffer and the timeout would start late.
  wl_display_flush(display);
  // The compositor counts from now and says nothing until the timeout: until
  // then the user is taken to be at work.
  out->report_(false);
  return out;
}

IdleNotify::~IdleNotify() {
  if (!objects_) return;
  Objects& o = *objects_;
  // Each notification object is destroyed before the manager it came from.
  if (o.ext) ext_idle_notification_v1_destroy(o.ext);
  if (o.ext_notifier) ext_idle_notifier_v1_destroy(o.ext_notifier);
  if (o.kde) org_kde_kwin_idle_timeout_release(o.kde);
  // The KDE manager has no destructor request: forget it on our side.
  if (o.kde_idle) org_kde_kwin_idle_destroy(o.kde_idle);
}

const char* IdleNotify::protocol() const {
  // create() gives out only objects with one of the two protocols bound, so without ext it is the
  // KDE one.
  return objects_ && objects_->ext ? "ext_idle_notifier_v1" : "org_kde_kwin_idle";
}

}  // namespace brindlow::linux_shell::wayland
