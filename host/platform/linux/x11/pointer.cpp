// The pointer's position and buttons, for the watch loop, and a wait for the
// pointer to do something.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "host/platform/linux/x11/x11_backend.h"

namespace brindlow::linux_shell {
namespace {

// Raw events reach a client selecting them on the root window whatever
// window the pointer is over and whoever grabs it (XInput 2.1 on). XWayland
// only passes them on in some cases, so there the watch loop keeps polling.
bool select_raw_pointer_events(Display* dpy) {
  int opcode = 0, event = 0, error = 0;
  if (std::getenv("WAYLAND_DISPLAY") || XQueryExtension(dpy, "XWAYLAND", &opcode, &event, &error))
    return false;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) return false;
  int major = 2, minor = 2;
  if (XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
  XSync(dpy, False);
  return true;
}

}  // namespace

void X11Backend::open_pointer_display(const char* name) {
  std::lock_guard lock(pointer_mutex_);
  pointer_display_ = XOpenDisplay(name);
  if (!pointer_display_) return;
  if (pointer_wake_.load() < 0) pointer_wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  pointer_events_ = pointer_wake_.load() >= 0 && select_raw_pointer_events(pointer_display_);
}

void X11Backend::close_pointer_display() {
  std::lock_guard lock(pointer_mutex_);
  pointer_events_ = false;
  if (pointer_display_) XCloseDisplay(pointer_display_);
  pointer_display_ = nullptr;
}

// Called with `pointer_mutex_` held. The queue is emptied on every read of the
// pointer too, so moves heard while the loop polls do not pile up.
bool X11Backend::drain_pointer_events() {
  if (!pointer_display_ || !pointer_events_) return false;
  bool any = false;
  while (XEventsQueued(pointer_display_, QueuedAfterReading) > 0) {
    XEvent ev;
    XNextEvent(pointer_display_, &ev);
    if (XGetEventData(pointer_display_, &ev.xcookie)) XFreeEventData(pointer_display_, &ev.xcookie);
    any = true;
  }
  return any;
}

// Root coordinates are physical pixels already. The watch loop asks every
// tick; its own X connection spares it a wait for the main thread.
bool X11Backend::query_pointer(int& x, int& y, unsigned& mask) {
  auto ask = [&](Display* dpy) {
    ::Window root_return = 0, child = 0;
    int wx = 0, wy = 0;
    return XQueryPointer(dpy, DefaultRootWindow(dpy), &root_return, &child, &x, &y, &wx, &wy, &mask) == True;
  };
  {
    std::lock_guard lock(pointer_mutex_);
    if (pointer_display_) {
      const bool ok = ask(pointer_display_);
      (void)drain_pointer_events();
      return ok;
    }
  }
  bool ok = false;
  if (!im_.run_on_main([&] { ok = ask(gdk_x11_display_get_xdisplay(im_.display)); })) return false;
  return ok;
}

Result<CursorPosition> X11Backend::cursor_position() {
  using R = Result<CursorPosition>;
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!query_pointer(x, y, mask)) return R::failure("cannot read the pointer");
  // Off every overlay under Xwayland: outside every monitor, so no page counts it as over itself.
  constexpr double kNowhere = -1e9;
  if (xwayland_ && pointer_left_ && (mask & (Button1Mask | Button2Mask | Button3Mask)) == 0)
    return R::of(CursorPosition{kNowhere, kNowhere});
  return R::of(CursorPosition{double(x), double(y)});
}

Result<bool> X11Backend::any_mouse_button_down() {
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!query_pointer(x, y, mask)) return Result<bool>::failure("cannot read the pointer");
  // Buttons 4 and 5 are the wheel; they are never held.
  return Result<bool>::of((mask & (Button1Mask | Button2Mask | Button3Mask)) != 0);
}

bool X11Backend::can_wait_for_pointer() const { return pointer_events_; }

void X11Backend::wait_for_pointer(std::chrono::milliseconds timeout) {
  const int wake = pointer_wake_;
  int xfd = -1;
  {
    std::lock_guard lock(pointer_mutex_);
    if (drain_pointer_events()) return;  // something came since the last look
    if (pointer_display_ && pointer_events_) xfd = ConnectionNumber(pointer_display_);
  }
  // Only readiness is asked of the X socket here; the reading happens under the lock.
  pollfd fds[2] = {{wake, POLLIN, 0}, {xfd, POLLIN, 0}};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int n = poll(fds, xfd >= 0 ? 2 : 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (n >= 0 || errno != EINTR) break;
  }
  if (wake >= 0 && (fds[0].revents & POLLIN)) {
    uint64_t count = 0;
    (void)!read(wake, &count, sizeof count);
  }
  std::lock_guard lock(pointer_mutex_);
  (void)drain_pointer_events();
}

void X11Backend::wake_pointer_wait() {
  const int wake = pointer_wake_;
  if (wake < 0) return;
  const uint64_t one = 1;
  (void)!write(wake, &one, sizeof one);
}

// A press gives its window the pointer until the release (an implicit grab),
// so a drag carried on into a neighbouring overlay would never reach it. Both
// the XInput 2 grab GTK holds and any core grab are let go.
Status X11Backend::release_pointer() {
  bool ok = false;
  const bool ran = im_.run_on_main([&] {
    GdkDisplay* display = im_.display;
    if (!display) return;
    gdk_seat_ungrab(gdk_display_get_default_seat(display));
    ::Display* dpy = gdk_x11_display_get_xdisplay(display);
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
    ok = true;
  });
  if (!ran || !ok) return Status::failure("the shell is not running");
  return Status::success();
}

// An active grab for the view's window with events reported to it alone:
// it gets the moves and the release even where its shape (no compositor)
// shows nothing, and the other overlays none of them.
Status X11Backend::hold_pointer(std::string_view label) {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    auto w = im_.find(label);
    GdkWindow* gw = w && w->view ? gtk_widget_get_window(GTK_WIDGET(w->view)) : nullptr;
    if (!gw || !gdk_window_is_viewable(gw)) {
      result = Status::failure("no shown window labelled \"" + std::string(label) + "\"");
      return;
    }
    const GdkGrabStatus grabbed =
        gdk_seat_grab(gdk_display_get_default_seat(im_.display), gw, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE,
                      nullptr, nullptr, nullptr, nullptr);
    gdk_display_flush(im_.display);
    result =
        grabbed == GDK_GRAB_SUCCESS ? Status::success() : Status::failure("the pointer is held elsewhere");
  });
  return result;
}

}  // namespace brindlow::linux_shell
