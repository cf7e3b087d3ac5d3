// Outputs as GDK knows them from wl_output and xdg-output; it follows
// hot-plug on the main thread.
#include "host/platform/linux/wayland/wayland_backend.h"

namespace brindlow::linux_shell {

Result<std::vector<Monitor>> WaylandBackend::available_monitors() {
  using R = Result<std::vector<Monitor>>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    std::vector<Monitor> out;
    const int n = gdk_display_get_n_monitors(im_.display);
    for (int i = 0; i < n; ++i) out.push_back(physical_monitor(gdk_display_get_monitor(im_.display, i)));
    result = R::of(std::move(out));
  });
  return result;
}

// Wayland has no primary output; the first the compositor announced stands
// in for it, as it does for most desktops' panels.
Result<std::optional<Monitor>> WaylandBackend::primary_monitor() {
  using R = Result<std::optional<Monitor>>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    GdkMonitor* m = gdk_display_get_primary_monitor(im_.display);
    if (!m) m = gdk_display_get_monitor(im_.display, 0);
    result = R::of(m ? std::optional<Monitor>(physical_monitor(m)) : std::nullopt);
  });
  return result;
}

Result<std::optional<Monitor>> WaylandBackend::current_monitor(std::string_view label) {
  using R = Result<std::optional<Monitor>>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    if (!w || !w->window) {
      result = R::failure(no_window(label).error);
      return;
    }
    GdkMonitor* m = monitor_of(*w);
    result = R::of(m ? std::optional<Monitor>(physical_monitor(m)) : std::nullopt);
  });
  return result;
}

}  // namespace brindlow::linux_shell
