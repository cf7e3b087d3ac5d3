// X11 windows: placed by root coordinates, the pointer routed by the input
// shape.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include <algorithm>
#include <cmath>

#include "host/platform/linux/x11/x11_backend.h"

namespace brindlow::linux_shell {

// Empty input shape: the X server routes the mouse to whatever is below.
// Under Xwayland the hit regions stay in it; a press holds the pointer for
// its window until the release, so a drag still follows it off them.
void X11Backend::apply_input_shape(OverlayWindow& w) {
  if (w.ignore_mouse) {
    cairo_region_t* region = logical_region(xwayland_ ? w.input_regions : std::vector<PixelRect>{},
                                            std::max(1, gtk_widget_get_scale_factor(w.window)));
    gtk_widget_input_shape_combine_region(w.window, region);
    cairo_region_destroy(region);
  } else {
    gtk_widget_input_shape_combine_region(w.window, nullptr);
  }
  // Sent now rather than when the loop next idles: a click that follows the
  // pointer onto a champion must find the window already taking it.
  gdk_display_flush(gtk_widget_get_display(w.window));
}

gboolean X11Backend::on_crossing(GtkWidget*, GdkEventCrossing* event, gpointer self) {
  auto* b = static_cast<X11Backend*>(self);
  // Between a window's own parts the pointer has not gone anywhere.
  if (event->detail != GDK_NOTIFY_INFERIOR) b->pointer_left_ = event->type == GDK_LEAVE_NOTIFY;
  b->wake_pointer_wait();
  return FALSE;
}

void X11Backend::window_realized(OverlayWindow& w, const WindowOptions& o) {
  if (xwayland_) {
    gtk_widget_add_events(w.window, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(w.window, "enter-notify-event", G_CALLBACK(&X11Backend::on_crossing), this);
    g_signal_connect(w.window, "leave-notify-event", G_CALLBACK(&X11Backend::on_crossing), this);
  }
  // Pointer-only use (a click, a drag) leaves the keyboard with the user's
  // window; the page asks for it when it needs keys.
  keep_keyboard_away(w.window);
  // What the window manager may offer (Motif hints); a move stays allowed so
  // the host's own placement is never refused.
  if (GdkWindow* gw = gtk_widget_get_window(w.window)) {
    unsigned functions = GDK_FUNC_MOVE;
    if (o.resizable) functions |= GDK_FUNC_RESIZE;
    if (o.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (o.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (o.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gw, static_cast<GdkWMFunction>(functions));
  }
}

void X11Backend::prepare_window(OverlayWindow& w, const WindowOptions&) {
  // Without a compositor the host paints the window from the page's picture.
  g_signal_connect(w.view, "draw", G_CALLBACK(&X11Backend::on_view_draw), w.signal_data);
}

// GTK asks the server for a move or a resize only when it differs from the
// last one it asked for: once a window manager has moved the window (a monitor
// that went and came back), asking GTK again would leave it where it was put.
// A shown window is therefore also asked for directly.
Status X11Backend::set_position(std::string_view label, int32_t x, int32_t y) {
  return with_window(im_, label, [&](OverlayWindow& w) {
    const int s = im_.scale_of(w);
    gtk_window_move(GTK_WINDOW(w.window), x / s, y / s);
    GdkWindow* gw = gtk_widget_get_window(w.window);
    if (gw && gtk_widget_get_mapped(w.window)) gdk_window_move(gw, x / s, y / s);
  });
}

Status X11Backend::set_size(std::string_view label, uint32_t width, uint32_t height) {
  return with_window(im_, label, [&](OverlayWindow& w) {
    const int s = im_.scale_of(w);
    const int lw = std::max(1, static_cast<int>(width) / s);
    const int lh = std::max(1, static_cast<int>(height) / s);
    // Not resizable: GTK sizes such a window by its size request.
    gtk_widget_set_size_request(w.window, lw, lh);
    gtk_window_resize(GTK_WINDOW(w.window), lw, lh);
    GdkWindow* gw = gtk_widget_get_window(w.window);
    if (gw && gtk_widget_get_mapped(w.window)) gdk_window_resize(gw, lw, lh);
  });
}

// Straight from the server: GDK's copy learns of a window manager's move
// only when its notification has been handled.
Result<DesktopRect> X11Backend::window_rect(std::string_view label) {
  using R = Result<DesktopRect>;
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    GdkWindow* gw = w && w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      result = R::failure(no_window(label).error);
      return;
    }
    ::Display* dpy = GDK_WINDOW_XDISPLAY(gw);
    const ::Window xid = GDK_WINDOW_XID(gw);
    ::Window root = 0, child = 0;
    int x = 0, y = 0, rx = 0, ry = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    gdk_x11_display_error_trap_push(im_.display);
    const bool ok = XGetGeometry(dpy, xid, &root, &x, &y, &width, &height, &border, &depth) &&
                    XTranslateCoordinates(dpy, xid, root, 0, 0, &rx, &ry, &child);
    const bool failed = gdk_x11_display_error_trap_pop(im_.display) != 0;
    // X counts in physical pixels already.
    result = ok && !failed ? R::of(DesktopRect{rx, ry, width, height})
                           : R::failure("cannot read the window's place");
  });
  return result;
}

Status X11Backend::set_always_on_top(std::string_view label, bool on) {
  return with_window(im_, label,
                     [&](OverlayWindow& w) { gtk_window_set_keep_above(GTK_WINDOW(w.window), on); });
}

Status X11Backend::set_visible_on_all_workspaces(std::string_view label, bool on) {
  return with_window(im_, label, [&](OverlayWindow& w) {
    if (on) {
      gtk_window_stick(GTK_WINDOW(w.window));
    } else {
      gtk_window_unstick(GTK_WINDOW(w.window));
    }
  });
}

Result<PhysicalPosition> X11Backend::outer_position(std::string_view label) {
  using R = Result<PhysicalPosition>;
  auto w = im_.find(label);
  if (!w) return R::failure(no_window(label).error);
  {
    std::lock_guard lock(w->geometry_mutex);
    if (w->position) return R::of(*w->position);
  }
  // Not configured yet: ask the server.
  R result = R::failure("the event loop has stopped");
  im_.run_on_main([&] {
    GdkWindow* gw = w->window ? gtk_widget_get_window(w->window) : nullptr;
    if (!gw) {
      result = R::failure("the window is not realized");
      return;
    }
    // Frameless, so the outer corner is the client area's corner.
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    const int s = im_.scale_of(*w);
    result = R::of(PhysicalPosition{x * s, y * s});
  });
  return result;
}

}  // namespace brindlow::linux_shell
