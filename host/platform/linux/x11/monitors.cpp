// Monitors, read from RandR on the main thread's X connection.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include <algorithm>

#include "host/platform/linux/x11/x11_backend.h"

namespace brindlow::linux_shell {

namespace {

// Monitors straight from RandR rather than from GDK's copy: GDK only learns
// of a layout change when it gets round to the server's notification, and
// skips outputs whose cached state is stale, so right after a change it can
// miss a monitor the server already reports. RandR positions are physical.
struct RandrMonitor {
  Monitor monitor;
  bool primary = false;
};

std::vector<RandrMonitor> query_monitors(GdkDisplay* display) {
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  // On X11 GDK has one scale for the whole screen.
  double scale = 1.0;
  if (GdkMonitor* m = gdk_display_get_monitor(display, 0))
    scale = std::max(1, gdk_monitor_get_scale_factor(m));
  std::vector<RandrMonitor> out;
  int n = 0;
  XRRMonitorInfo* list = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n);
  for (int i = 0; list && i < n; ++i) {
    const XRRMonitorInfo& m = list[i];
    out.push_back({Monitor{m.x, m.y, static_cast<uint32_t>(m.width), static_cast<uint32_t>(m.height), scale},
                   m.primary != 0});
  }
  if (list) XRRFreeMonitors(list);
  return out;
}

}  // namespace

Result<std::vector<Monitor>> X11Backend::available_monitors() {
  using R = Result<std::vector<Monitor>>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    std::vector<Monitor> out;
    for (const RandrMonitor& m : query_monitors(im_.display)) out.push_back(m.monitor);
    result = R::of(std::move(out));
  });
  return result;
}

Result<std::optional<Monitor>> X11Backend::primary_monitor() {
  using R = Result<std::optional<Monitor>>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    result = R::of(std::nullopt);
    for (const RandrMonitor& m : query_monitors(im_.display)) {
      if (m.primary) result = R::of(m.monitor);
    }
  });
  return result;
}

Result<std::optional<Monitor>> X11Backend::current_monitor(std::string_view label) {
  using R = Result<std::optional<Monitor>>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    GdkWindow* gw = w && w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      result = R::failure(no_window(label).error);
      return;
    }
    // The monitor holding the window's centre.
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    const int s = im_.scale_of(*w);
    const int64_t cx = int64_t{x} * s + int64_t{gdk_window_get_width(gw)} * s / 2;
    const int64_t cy = int64_t{y} * s + int64_t{gdk_window_get_height(gw)} * s / 2;
    result = R::of(std::nullopt);
    for (const RandrMonitor& m : query_monitors(im_.display)) {
      const Monitor& r = m.monitor;
      if (cx >= r.x && cx < r.x + int64_t{r.width} && cy >= r.y && cy < r.y + int64_t{r.height}) {
        result = R::of(r);
        break;
      }
    }
  });
  return result;
}

}  // namespace brindlow::linux_shell
