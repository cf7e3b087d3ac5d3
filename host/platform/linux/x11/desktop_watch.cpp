/*
 * Follows other programs' windows through the properties the window manager keeps on the root
 * window, and reports them when the list changes. X events pass from the filter to on_event(): a
 * root property change re-reads the active window or the stacking, while a client's own event
 * re-reads that client. The results meet in stacking_, which gives the order, and known_, which
 * gives each client's state; report() joins the two and drops repeats. Focus handling shares
 * last_foreign_, which follow_active() and take_focus() record and give_focus_back() activates.
 */
#include "host/platform/linux/x11/desktop_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include <algorithm>

namespace brindlow::linux_shell {

namespace {

Display* xdisplay(GdkDisplay* d) { return gdk_x11_display_get_xdisplay(d); }

// Windows of other programs may vanish at any moment: their errors are
// expected and ignored.
template <class F>
auto trapped(GdkDisplay* d, F f) {
  // The trap covers the requests made inside f, even when their errors arrive later, because the
  // ignoring pop needs no round trip. Without it, an error for a vanished window would reach GDK's
  // handler, which ends the program. f must return a value.
  gdk_x11_display_error_trap_push(d);
  auto result = f();
  gdk_x11_display_error_trap_pop_ignored(d);
  return result;
}

// A property of 32-bit items (windows or atoms) of `type`.
std::vector<unsigned long> read_list(Display* dpy, Window w, Atom property, Atom type, long most) {
  // Stays empty when the property is missing, has another type or cannot be read, so callers need
  // no separate error path. Items beyond `most` are left out.
  std::vector<unsigned long> out;
  Atom got = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, property, 0, most, False, type, &got, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (got == type && format == 32) {
      // Xlib hands out 32-bit items as an array of long, which is 64 bits wide on 64-bit Linux, so
      // reading them as uint32_t would give wrong values.
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      out.assign(items, items + count);
    }
    XFree(data);
  }
  return out;
}

// Property changes carry the full-screen and hidden states; structure events carry moves, resizes,
// mapping, unmapping and destruction. on_event() depends on both.
constexpr long kClientEvents = PropertyChangeMask | StructureNotifyMask;

}  // namespace

DesktopWatch::DesktopWatch(GdkDisplay* display, std::function<bool(unsigned long)> is_ours,
                           std::function<bool()> wants_keys)
    : display_(display), is_ours_(std::move(is_ours)), wants_keys_(std::move(wants_keys)) {
  Display* dpy = xdisplay(display_);
  root_ = DefaultRootWindow(dpy);
  atom_active_ = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  atom_stacking_ = XInternAtom(dpy, "_NET_CLIENT_LIST_STACKING", False);
  atom_state_ = XInternAtom(dpy, "_NET_WM_STATE", False);
  atom_fullscreen_ = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
  atom_hidden_ = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
  // Add to what the toolkit already selects on the root window.
  XWindowAttributes attrs;
  // XSelectInput replaces this connection's whole mask for the window. Without the existing bits,
  // GDK would stop receiving its own root events.
  if (XGetWindowAttributes(dpy, root_, &attrs)) {
    XSelectInput(dpy, root_, attrs.your_event_mask | PropertyChangeMask);
  }
  // A null window filters the events of all windows, which is needed because other programs'
  // clients have no GdkWindow here to attach a filter to.
  gdk_window_add_filter(nullptr, &DesktopWatch::filter, this);
  follow_stacking();
  follow_active();
}

DesktopWatch::~DesktopWatch() {
  // The filter goes first, as it holds a raw pointer to this object.
  gdk_window_remove_filter(nullptr, &DesktopWatch::filter, this);
  for (unsigned long w : watched_) {
    trapped(display_, [&] { return XSelectInput(xdisplay(display_), w, NoEventMask); });
  }
}

void DesktopWatch::on_windows(std::function<void(std::vector<DesktopWindow>)> report) {
  // Clearing reported_ makes the new receiver get a first list even if it is empty or equal to the
  // last one. The parameter hides the method of the same name, hence this->.
  report_ = std::move(report);
  reported_ = false;
  this->report();
}

GdkFilterReturn DesktopWatch::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  static_cast<DesktopWatch*>(self)->on_event(xevent);
  // The event is only observed, so GDK and the other filters still get it.
  return GDK_FILTER_CONTINUE;
}

void DesktopWatch::on_event(void* raw) {
  const XEvent& ev = *static_cast<XEvent*>(raw);
  switch (ev.type) {
    case PropertyNotify:
      if (ev.xproperty.window == root_) {
        if (ev.xproperty.atom == atom_active_) {
          follow_active();
        } else if (ev.xproperty.atom == atom_stacking_) {
          follow_stacking();
          report();
        }
      } else if (ev.xproperty.atom == atom_state_ && watched_.contains(ev.xproperty.window)) {
        refresh(ev.xproperty.window);
      }
      break;
    case ConfigureNotify:
      // Going full-screen, the window's new size arrives after its state.
      if (watched_.contains(ev.xconfigure.window)) refresh(ev.xconfigure.window);
      break;
    case MapNotify:
    case UnmapNotify:
      if (watched_.contains(ev.xany.window)) refresh(ev.xany.window);
      break;
    case DestroyNotify:
      // The window is already gone, so there is no event mask to clear. Its id is dropped
      // everywhere, last_foreign_ included, so that focus is not later handed to a dead window.
      if (watched_.erase(ev.xdestroywindow.window)) {
        known_.erase(ev.xdestroywindow.window);
        std::erase(stacking_, ev.xdestroywindow.window);
        if (last_foreign_ == ev.xdestroywindow.window) last_foreign_ = 0;
        report();
      }
      break;
    default:
      break;
  }
}

unsigned long DesktopWatch::read_active() const {
  Display* dpy = xdisplay(display_);
  return trapped(display_, [&]() -> unsigned long {
    auto v = read_list(dpy, root_, atom_active_, XA_WINDOW, 1);
    // Zero stands for no active window, whether the property is absent, empty or holds None.
    return v.empty() ? 0 : v[0];
  });
}

std::vector<unsigned long> DesktopWatch::read_stacking() const {
  Display* dpy = xdisplay(display_);
  return trapped(display_, [&] { return read_list(dpy, root_, atom_stacking_, XA_WINDOW, 4096); });
}

// When no window is active, last_foreign_ keeps its value, so the way back survives a moment
// without focus.
void DesktopWatch::follow_active() {
  const unsigned long active = read_active();
  if (active && is_ours_ && is_ours_(active)) {
    // A window manager that activates an overlay on a click although it asks
    // for no keyboard: hand the keyboard straight back.
    if (!wants_keys_ || !wants_keys_()) give_focus_back();
  } else if (active) {
    last_foreign_ = active;
  }
  // Some window managers restack only on a later event: read it again.
  follow_stacking();
  report();
}

// Brings watched_ and known_ in line with the window manager's list, minus our own windows. With A
// and B watched and a new list of B and C, A is deselected and forgotten, B keeps its stored
// state, and C is selected and read.
void DesktopWatch::follow_stacking() {
  Display* dpy = xdisplay(display_);
  std::vector<unsigned long> now;
  for (unsigned long w : read_stacking()) {
    if (!is_ours_ || !is_ours_(w)) now.push_back(w);
  }
  const std::set<unsigned long> wanted(now.begin(), now.end());
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted.contains(*it)) {
      ++it;
      continue;
    }
    const unsigned long w = *it;
    trapped(display_, [&] { return XSelectInput(dpy, w, NoEventMask); });
    known_.erase(w);
    it = watched_.erase(it);
  }
  for (unsigned long w : now) {
    // A client already watched is kept up to date by its own events, so it is not read again.
    if (!watched_.insert(w).second) continue;
    // Listen first, so no change between the read and the selection is lost.
    trapped(display_, [&] { return XSelectInput(dpy, w, kClientEvents); });
    known_[w] = describe(w);
  }
  stacking_ = std::move(now);
}

std::optional<DesktopWindow> DesktopWatch::describe(unsigned long window) const {
  Display* dpy = xdisplay(display_);
  return trapped(display_, [&]() -> std::optional<DesktopWindow> {
    XWindowAttributes attrs;
    // No value means not visible; the client stays watched, so a later map event can bring it
    // back.
    if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.map_state != IsViewable) return std::nullopt;
    bool fullscreen = false;
    for (unsigned long a : read_list(dpy, window, atom_state_, XA_ATOM, 64)) {
      if (a == atom_hidden_) return std::nullopt;  // minimised, though some managers keep it mapped
      fullscreen = fullscreen || a == atom_fullscreen_;
    }
    int x = 0, y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, often the window manager's frame, so
    // the origin is translated to the root window.
    if (!XTranslateCoordinates(dpy, window, root_, 0, 0, &x, &y, &child)) return std::nullopt;
    return DesktopWindow{
        DesktopRect{x, y, static_cast<uint32_t>(attrs.width), static_cast<uint32_t>(attrs.height)},
        fullscreen};
  });
}

// Storing an empty description is deliberate: report() skips such a client but it keeps its place
// in stacking_.
void DesktopWatch::refresh(unsigned long window) {
  known_[window] = describe(window);
  report();
}

void DesktopWatch::report() {
  if (!report_) return;
  std::vector<DesktopWindow> now;
  for (unsigned long w : stacking_) {
    auto it = known_.find(w);
    if (it != known_.end() && it->second) now.push_back(*it->second);
  }
  // Many events leave the visible list as it was, for example a title change or a restack among
  // hidden windows. last_ is set before the callback, so a nested call compares against the new
  // list.
  if (reported_ && now == last_) return;
  reported_ = true;
  last_ = now;
  report_(std::move(now));
}

void DesktopWatch::activate(unsigned long window, unsigned long from, unsigned long time) {
  Display* dpy = xdisplay(display_);
  // Zeroing the event leaves the unused data fields at 0.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = atom_active_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // from a pager: window managers let these through
  ev.xclient.data.l[1] = static_cast<long>(time);
  ev.xclient.data.l[2] = static_cast<long>(from);
  trapped(display_, [&] {
    // The request goes to the root window with the substructure masks, because that is where the
    // window manager listens for it.
    return XSendEvent(dpy, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  });
  // Sending only queues the request in Xlib's buffer; the flush gets it to the server without
  // waiting for other traffic.
  XFlush(dpy);
}

void DesktopWatch::take_focus(unsigned long window, unsigned long time) {
  const unsigned long active = read_active();
  if (active == window) return;
  // Recorded here as well as in follow_active(), since the event for the latest change may not
  // have been handled yet.
  if (active && is_ours_ && !is_ours_(active)) last_foreign_ = active;
  // A page asks without a user event of ours to date it: Mutter refuses an
  // older time.
  activate(window, active, time);
}

bool DesktopWatch::give_focus_back() {
  const unsigned long active = read_active();
  // Acts only while one of our windows is active, so it cannot pull the focus away from a program
  // the user has moved to.
  if (!active || !is_ours_ || !is_ours_(active) || !last_foreign_) return false;
  activate(last_foreign_, active, gdk_x11_display_get_user_time(display_));
  return true;
}

}  // namespace brindlow::linux_shell
