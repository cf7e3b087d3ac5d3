/*
 * Hands GDK's own Wayland display and seat to the idle and toplevel listeners, so their objects
 * live on the connection GDK already dispatches. The fullscreen watch also needs GDK's monitor
 * data: output_rect turns a wl_output into desktop pixels whenever the list asks, and the screen's
 * monitors-changed signal calls refresh.
 */
#include "host/platform/linux/wayland/watches.h"

#include <gdk/gdkwayland.h>

#include <algorithm>

namespace brindlow::linux_shell::wayland {

namespace {

std::optional<DesktopRect> output_rect(GdkDisplay* display, wl_output* output) {
  // Compares wl_output pointers, which can match only because both sides use one connection. GDK's
  // geometry is logical, so position and size are multiplied: 1920x1080 at x 1920 with scale 2
  // becomes 3840x2160 at x 3840.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    if (!m || gdk_wayland_monitor_get_wl_output(m) != output) continue;
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    const int s = std::max(1, gdk_monitor_get_scale_factor(m));
    return DesktopRect{g.x * s, g.y * s, static_cast<uint32_t>(g.width * s),
                       static_cast<uint32_t>(g.height * s)};
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<IdleNotify> watch_idle(GdkDisplay* display, uint32_t timeout_ms,
                                       std::function<void(bool)> report) {
  if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (!seat) return nullptr;
  return IdleNotify::create(gdk_wayland_display_get_wl_display(display), gdk_wayland_seat_get_wl_seat(seat),
                            timeout_ms, std::move(report));
}

std::unique_ptr<FullscreenWatch> FullscreenWatch::create(
    GdkDisplay* display, std::function<void(std::vector<DesktopWindow>)> report) {
  if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  auto toplevels = ForeignToplevels::create(
      gdk_wayland_display_get_wl_display(display),
      [display](wl_output* output) { return output_rect(display, output); }, std::move(report));
  if (!toplevels) return nullptr;
  std::unique_ptr<FullscreenWatch> w(new FullscreenWatch());
  w->toplevels_ = std::move(toplevels);
  w->screen_ = gdk_display_get_default_screen(display);
  // The handler holds a raw ForeignToplevels pointer; the destructor disconnects it before the
  // member is freed.
  w->monitors_changed_ =
      g_signal_connect_swapped(w->screen_, "monitors-changed",
                               G_CALLBACK(+[](ForeignToplevels* t) { t->refresh(); }), w->toplevels_.get());
  return w;
}

FullscreenWatch::~FullscreenWatch() {
  if (monitors_changed_) g_signal_handler_disconnect(screen_, monitors_changed_);
}

}  // namespace brindlow::linux_shell::wayland
