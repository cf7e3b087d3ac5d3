/*
 * Follows one foreign window at a time through X events and reports its bounds while it is
 * full-screen. A GDK filter passes raw events to on_event: a new active window goes through
 * follow_active, which moves the event selection and then reports, while changes to the watched
 * window go straight to report. report drops results equal to the last one. last_foreign_ outlives
 * the watched window losing its active state, and give_focus_back uses it as its target. Requests
 * that touch foreign windows run inside trapped.
 */
#include "host/platform/linux/desktop_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

namespace brindlow::linux_shell {

namespace {

Display* xdisplay(GdkDisplay* d) { return gdk_x11_display_get_xdisplay(d); }

// Windows of other programs may vanish at any moment: their errors are
// expected and ignored.
template <class F>
auto trapped(GdkDisplay* d, F f) {
  // The ignored pop also drops errors that arrive later for requests made since the push, without
  // a round trip to the server. f has to return something, as its result is stored in between.
  gdk_x11_display_error_trap_push(d);
  auto result = f();
  gdk_x11_display_error_trap_pop_ignored(d);
  return result;
}

}  // namespace

DesktopWatch::DesktopWatch(GdkDisplay* display, std::function<bool(unsigned long)> is_ours)
    : display_(display), is_ours_(std::move(is_ours)) {
  Display* dpy = xdisplay(display_);
  root_ = DefaultRootWindow(dpy);
  atom_active_ = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  atom_state_ = XInternAtom(dpy, "_NET_WM_STATE", False);
  atom_fullscreen_ = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
  // Add to what the toolkit already selects on the root window.
  XWindowAttributes attrs;
  if (XGetWindowAttributes(dpy, root_, &attrs)) {
    XSelectInput(dpy, root_, attrs.your_event_mask | PropertyChangeMask);
  }
  // A filter on the null window sees the events of all windows, which is needed because the
  // watched window belongs to another program.
  gdk_window_add_filter(nullptr, &DesktopWatch::filter, this);
  // Picks up the window that is active already; no property change would announce it.
  follow_active();
}

// The filter holds a bare pointer to this object, so it has to go first, with the same function
// and data it was added with.
DesktopWatch::~DesktopWatch() {
  gdk_window_remove_filter(nullptr, &DesktopWatch::filter, this);
  if (watched_) trapped(display_, [&] { return XSelectInput(xdisplay(display_), watched_, NoEventMask); });
}

void DesktopWatch::on_fullscreen(std::function<void(std::optional<DesktopRect>)> report) {
  report_ = std::move(report);
  // Forgetting the earlier report makes the new callback hear the present state at once, even when
  // that equals last_.
  reported_ = false;
  this->report();
}

GdkFilterReturn DesktopWatch::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  static_cast<DesktopWatch*>(self)->on_event(xevent);
  return GDK_FILTER_CONTINUE;
}

void DesktopWatch::on_event(void* raw) {
  const XEvent& ev = *static_cast<XEvent*>(raw);
  switch (ev.type) {
    case PropertyNotify:
      if (ev.xproperty.window == root_ && ev.xproperty.atom == atom_active_) {
        follow_active();
      } else if (watched_ && ev.xproperty.window == watched_ && ev.xproperty.atom == atom_state_) {
        report();
      }
      break;
    case ConfigureNotify:
      // Going full-screen, the window's new size arrives after its state.
      if (watched_ && ev.xconfigure.window == watched_) report();
      break;
    case DestroyNotify:
      if (watched_ && ev.xdestroywindow.window == watched_) {
        // Cleared before report, which then finds no window and sends "none". There is nothing
        // left to deselect on a destroyed window, so follow is not used.
        watched_ = 0;
        if (last_foreign_ == ev.xdestroywindow.window) last_foreign_ = 0;
        report();
      }
      break;
    case UnmapNotify:
      // An unmapped window may still carry the full-screen state; fullscreen_bounds turns it down
      // by its map state.
      if (watched_ && ev.xunmap.window == watched_) report();
      break;
    default:
      break;
  }
}

// Gives 0 when the property is missing, has another type or cannot be read, so callers treat that
// as no active window.
unsigned long DesktopWatch::read_active() const {
  Display* dpy = xdisplay(display_);
  return trapped(display_, [&]() -> unsigned long {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long window = 0;
    if (XGetWindowProperty(dpy, root_, atom_active_, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      // Xlib hands out format 32 items as longs, whatever their width on the platform, hence the
      // cast.
      if (type == XA_WINDOW && format == 32 && count == 1) window = reinterpret_cast<unsigned long*>(data)[0];
      XFree(data);
    }
    return window;
  });
}

void DesktopWatch::follow_active() {
  const unsigned long active = read_active();
  // Clicking into one of ours leaves the other monitors as they were.
  if (active && is_ours_ && is_ours_(active)) return;
  follow(active);
  // With no active window, following stops but last_foreign_ keeps its value: after window A and
  // then none, give_focus_back can still return to A.
  if (active) last_foreign_ = active;
  report();
}

void DesktopWatch::follow(unsigned long window) {
  if (window == watched_) return;
  Display* dpy = xdisplay(display_);
  if (watched_) trapped(display_, [&] { return XSelectInput(dpy, watched_, NoEventMask); });
  watched_ = window;
  if (watched_) {
    trapped(display_, [&] { return XSelectInput(dpy, watched_, PropertyChangeMask | StructureNotifyMask); });
  }
}

std::optional<DesktopRect> DesktopWatch::fullscreen_bounds(unsigned long window) const {
  if (!window) return std::nullopt;
  Display* dpy = xdisplay(display_);
  return trapped(display_, [&]() -> std::optional<DesktopRect> {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool fullscreen = false;
    // Asks for up to 64 states; a window without the property counts as not full-screen.
    if (XGetWindowProperty(dpy, window, atom_state_, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) fullscreen = fullscreen || atoms[i] == atom_fullscreen_;
      }
      XFree(data);
    }
    if (!fullscreen) return std::nullopt;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.map_state != IsViewable) return std::nullopt;
    int x = 0, y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, often the window manager's frame, so
    // the window's own 0,0 is translated to root coordinates instead.
    if (!XTranslateCoordinates(dpy, window, root_, 0, 0, &x, &y, &child)) return std::nullopt;
    return DesktopRect{x, y, static_cast<uint32_t>(attrs.width), static_cast<uint32_t>(attrs.height)};
  });
}

void DesktopWatch::report() {
  if (!report_) return;
  std::optional<DesktopRect> now = fullscreen_bounds(watched_);
  if (reported_ && now == last_) return;
  reported_ = true;
  last_ = now;
  report_(now);
}

bool DesktopWatch::give_focus_back() {
  const unsigned long active = read_active();
  // Acts only while one of ours is active, so the focus is not pulled from a program the user has
  // since gone to.
  if (!active || !is_ours_ || !is_ours_(active) || !last_foreign_) return false;
  Display* dpy = xdisplay(display_);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = last_foreign_;
  ev.xclient.message_type = atom_active_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // from a pager: window managers let these through
  ev.xclient.data.l[1] = static_cast<long>(gdk_x11_display_get_user_time(display_));
  ev.xclient.data.l[2] = static_cast<long>(active);
  // The request goes to the root window with these two masks, which is where a window manager
  // listens for it.
  trapped(display_, [&] {
    return XSendEvent(dpy, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  });
  XFlush(dpy);
  // True says that the request was sent, not that the window manager followed it.
  return true;
}

}  // namespace brindlow::linux_shell
