// The pointer's position and buttons, for the watch loop.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include "host/platform/linux/platform_impl.h"

namespace brindlow::linux_shell {

// Root coordinates are physical pixels already. The watch loop asks every
// tick; its own X connection spares it a wait for the main thread.
bool LinuxPlatform::Impl::query_pointer(int& x, int& y, unsigned& mask) {
  auto ask = [&](Display* dpy) {
    ::Window root_return = 0, child = 0;
    int wx = 0, wy = 0;
    return XQueryPointer(dpy, DefaultRootWindow(dpy), &root_return, &child, &x, &y, &wx, &wy, &mask) == True;
  };
  {
    std::lock_guard lock(pointer_mutex);
    if (pointer_display) return ask(pointer_display);
  }
  bool ok = false;
  if (!run_on_main([&] { ok = ask(gdk_x11_display_get_xdisplay(display)); })) return false;
  return ok;
}

Result<CursorPosition> LinuxPlatform::cursor_position() {
  using R = Result<CursorPosition>;
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!impl_->query_pointer(x, y, mask)) return R::failure("cannot read the pointer");
  return R::of(CursorPosition{double(x), double(y)});
}

Result<bool> LinuxPlatform::any_mouse_button_down() {
  int x = 0, y = 0;
  unsigned mask = 0;
  if (!impl_->query_pointer(x, y, mask)) return Result<bool>::failure("cannot read the pointer");
  // Buttons 4 and 5 are the wheel; they are never held.
  return Result<bool>::of((mask & (Button1Mask | Button2Mask | Button3Mask)) != 0);
}

// A press gives its window the pointer until the release (an implicit grab),
// so a drag carried on into a neighbouring overlay would never reach it. Both
// the XInput 2 grab GTK holds and any core grab are let go.
Status LinuxPlatform::release_pointer() {
  bool ok = false;
  const bool ran = impl_->run_on_main([&] {
    GdkDisplay* display = impl_->display;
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

}  // namespace brindlow::linux_shell
