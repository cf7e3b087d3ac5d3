// Overlays as layer-shell surfaces: one per output, over everything,
// anchored to every edge so the output sizes it, and never moving anything
// else aside. The compositor places them; the host only picks the output.
#include <gtk-layer-shell.h>

#include <algorithm>
#include <cmath>

#include "host/platform/linux/wayland/wayland_backend.h"

namespace brindlow::linux_shell {

namespace {

bool monitor_present(GdkDisplay* display, GdkMonitor* monitor) {
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i)
    if (gdk_display_get_monitor(display, i) == monitor) return true;
  return false;
}

}  // namespace

Monitor WaylandBackend::physical_monitor(GdkMonitor* m) {
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  if (layout_) {
    if (auto now = layout_->logical(m)) g = *now;
  }
  const int s = std::max(1, gdk_monitor_get_scale_factor(m));
  return Monitor{g.x * s, g.y * s, static_cast<uint32_t>(g.width * s), static_cast<uint32_t>(g.height * s),
                 static_cast<double>(s)};
}

void WaylandBackend::prepare_window(OverlayWindow& w, const WindowOptions&) {
  GtkWindow* win = GTK_WINDOW(w.window);
  gtk_layer_init_for_window(win);
  gtk_layer_set_namespace(win, "brindlow");
  gtk_layer_set_layer(win, GTK_LAYER_SHELL_LAYER_OVERLAY);
  for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                 GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM})
    gtk_layer_set_anchor(win, edge, TRUE);
  gtk_layer_set_exclusive_zone(win, -1);
  // A click on a champion leaves the keyboard with the user's window.
  gtk_layer_set_keyboard_mode(win, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  // The size asked for the home window would be a layer surface's size; the
  // anchors give it the output's.
  gtk_widget_set_size_request(w.window, -1, -1);
  // Until the host picks one, the output the compositor would use.
  if (GdkMonitor* m = gdk_display_get_primary_monitor(im_.display))
    place_on(w, m);
  else if (GdkMonitor* first = gdk_display_get_monitor(im_.display, 0))
    place_on(w, first);
}

void WaylandBackend::window_realized(OverlayWindow&, const WindowOptions&) {}

void WaylandBackend::place_on(OverlayWindow& w, GdkMonitor* monitor) {
  if (w.output != monitor) {
    w.output = monitor;
    gtk_layer_set_monitor(GTK_WINDOW(w.window), monitor);
  }
  // Shown again on the output the host now puts it on, a new surface there.
  if (w.surface_closed) {
    w.surface_closed = false;
    if (!w.hidden_by_host) gtk_widget_show(w.window);
  }
  const Monitor m = physical_monitor(monitor);
  std::lock_guard lock(w.geometry_mutex);
  w.position = PhysicalPosition{m.x, m.y};
  w.scale = static_cast<int>(m.scale);
}

GdkMonitor* WaylandBackend::monitor_of(OverlayWindow& w) {
  if (w.output && monitor_present(im_.display, w.output)) return w.output;
  GdkWindow* gw = gtk_widget_get_window(w.window);
  return gw ? gdk_display_get_monitor_at_window(im_.display, gw) : nullptr;
}

// The input region is what the page can be touched at: the compositor sends
// the pointer's moves over it to us, and everything else to the windows below.
// A press takes the whole window until the release: not every compositor
// keeps sending a pressed pointer to the surface it went down on, and a drag
// must follow the pointer off the hit regions.
void WaylandBackend::apply_input_shape(OverlayWindow& w) {
  if (!w.ignore_mouse || w.pressed) {
    gtk_widget_input_shape_combine_region(w.window, nullptr);
  } else {
    cairo_region_t* region =
        logical_region(w.input_regions, std::max(1, gtk_widget_get_scale_factor(w.window)));
    gtk_widget_input_shape_combine_region(w.window, region);
    cairo_region_destroy(region);
  }
  // The region goes to the compositor with the surface's next commit: a page
  // at rest draws nothing, so ask for a frame.
  gtk_widget_queue_draw(w.window);
}

WindowReport WaylandBackend::describe(OverlayWindow& w) {
  WindowReport report;
  if (GdkMonitor* m = monitor_of(w)) {
    const Monitor pm = physical_monitor(m);
    report.rect = DesktopRect{pm.x, pm.y, pm.width, pm.height};
  }
  report.mapped = gtk_widget_get_mapped(w.window);
  GdkVisual* visual = gtk_widget_get_visual(w.window);
  report.depth = visual ? gdk_visual_get_depth(visual) : 0;
  if (!w.ignore_mouse || w.pressed) {
    GdkWindow* gw = gtk_widget_get_window(w.window);
    if (gw) report.input_shape.push_back({0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw)});
  } else {
    const int s = std::max(1, gtk_widget_get_scale_factor(w.window));
    for (const PixelRect& r : w.input_regions)
      report.input_shape.push_back({r.x / s, r.y / s, r.w / s, r.h / s});
  }
  return report;
}

// A layer surface goes where its output is: a position picks the output
// holding it.
Status WaylandBackend::set_position(std::string_view label, int32_t x, int32_t y) {
  return with_window(im_, label, [&](OverlayWindow& w) {
    const int n = gdk_display_get_n_monitors(im_.display);
    for (int i = 0; i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(im_.display, i);
      const Monitor r = physical_monitor(m);
      if (x >= r.x && x < r.x + int64_t{r.width} && y >= r.y && y < r.y + int64_t{r.height}) {
        place_on(w, m);
        return;
      }
    }
  });
}

// The output sizes the surface.
Status WaylandBackend::set_size(std::string_view label, uint32_t, uint32_t) {
  return with_window(im_, label, [](OverlayWindow&) {});
}

Result<DesktopRect> WaylandBackend::window_rect(std::string_view label) {
  using R = Result<DesktopRect>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    GdkMonitor* m = w && w->window ? monitor_of(*w) : nullptr;
    if (!m) {
      result = R::failure(w ? "the window is on no output" : no_window(label).error);
      return;
    }
    const Monitor r = physical_monitor(m);
    result = R::of(DesktopRect{r.x, r.y, r.width, r.height});
  });
  return result;
}

Result<PhysicalPosition> WaylandBackend::outer_position(std::string_view label) {
  using R = Result<PhysicalPosition>;
  auto w = im_.find(label);
  if (!w) return R::failure(no_window(label).error);
  std::lock_guard lock(w->geometry_mutex);
  if (w->position) return R::of(*w->position);
  return R::failure("the window is on no output");
}

// The overlay layer is above every window and on every workspace already.
Status WaylandBackend::set_always_on_top(std::string_view label, bool) {
  return with_window(im_, label, [](OverlayWindow&) {});
}

Status WaylandBackend::set_visible_on_all_workspaces(std::string_view label, bool) {
  return with_window(im_, label, [](OverlayWindow&) {});
}

// A layer surface has no close button: the compositor closes it when its
// output goes. Its page keeps running, so the champions there can still be
// sent home; the dead surface goes until the host places the window again.
bool WaylandBackend::close_is_the_users(OverlayWindow& w) {
  w.surface_closed = true;
  gtk_widget_hide(w.window);
  return false;
}

Status WaylandBackend::set_shown(std::string_view label, bool shown) {
  return with_window(im_, label, [&](OverlayWindow& w) {
    w.hidden_by_host = !shown;
    if (w.surface_closed) return;
    if (shown) {
      gtk_widget_show(w.window);
    } else {
      gtk_widget_hide(w.window);
    }
  });
}

// A layer surface takes the keyboard only while it asks for it; on demand,
// the compositor gives it at a click on the surface and takes it back when
// the user clicks elsewhere.
Status WaylandBackend::set_keyboard(std::string_view label, bool wanted) {
  return with_window(im_, label, [&](OverlayWindow& w) {
    w.wants_keys = wanted;
    gtk_layer_set_keyboard_mode(GTK_WINDOW(w.window), wanted ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND
                                                             : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    if (wanted) gtk_widget_grab_focus(GTK_WIDGET(w.view));
  });
}

Status WaylandBackend::release_focus() {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    bool any = false;
    std::vector<std::shared_ptr<OverlayWindow>> all;
    {
      std::lock_guard lock(im_.windows_mutex);
      for (auto& [label, w] : im_.windows) all.push_back(w);
    }
    for (auto& w : all) {
      if (!w->window || !w->wants_keys) continue;
      w->wants_keys = false;
      gtk_layer_set_keyboard_mode(GTK_WINDOW(w->window), GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
      any = true;
    }
    result = any ? Status::success() : Status::failure("no window of ours has the focus");
  });
  return result;
}

}  // namespace brindlow::linux_shell
