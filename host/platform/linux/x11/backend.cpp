// The X11 backend's life: the pointer connection, key grabs and the window
// manager's lists, opened with the display and closed before it.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status
#include <unistd.h>

#include "host/platform/linux/x11/x11_backend.h"
#include "host/platform/linux/x11/xwayland.h"

namespace brindlow::linux_shell {

std::unique_ptr<DisplayBackend> make_x11_backend(LinuxPlatform::Impl& im) {
  return std::make_unique<X11Backend>(im);
}

// Swapping in -1 while reading the descriptor means it is closed at most once here, and a value
// below zero means there is nothing to close.
X11Backend::~X11Backend() {
  if (const int fd = pointer_wake_.exchange(-1); fd >= 0) close(fd);
}

// Refuses before anything is built, since the gdk_x11 calls below need an X11 display and GDK may
// be running on another backend.
Status X11Backend::start() {
  if (!im_.display || !GDK_IS_X11_DISPLAY(im_.display))
    return Status::failure("the display is not an X11 display");
  xwayland_ = !on_plain_x11(im_.display);
  // The name comes from GDK's own connection, so the pointer connection is asked for on the same X
  // server.
  open_pointer_display(DisplayString(gdk_x11_display_get_xdisplay(im_.display)));
  hotkeys_ = std::make_unique<X11Hotkeys>(im_.display);
  // Both callbacks capture this backend, so the watch must not outlive it. Its constructor may
  // already call them while it reads the window lists.
  desktop_ = std::make_unique<DesktopWatch>(
      im_.display, [this](unsigned long xid) { return is_our_xid(xid); },
      [this] { return im_.any_wants_keys(); });
  return Status::success();
}

// Undoes start() in reverse order. The destructors of the watch and the hotkeys remove event
// filters and send X requests, so the display must still be open here. Afterwards the shortcut
// methods find a null pointer and report failure.
void X11Backend::stop() {
  desktop_.reset();
  hotkeys_.reset();
  close_pointer_display();
}

Status X11Backend::register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) {
  // This message stands if the lambda is not run; otherwise the lambda overwrites it.
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main([&] {
    result =
        hotkeys_ ? hotkeys_->add(shortcut, std::move(handler)) : Status::failure("the shell is not running");
  });
  return result;
}

Status X11Backend::unregister_shortcut(const Shortcut& shortcut) {
  Status result = Status::failure("the event loop has stopped");
  im_.run_on_main(
      [&] { result = hotkeys_ ? hotkeys_->remove(shortcut) : Status::failure("the shell is not running"); });
  return result;
}

WindowReport X11Backend::describe(OverlayWindow& w) {
  WindowReport report;
  GdkWindow* gw = w.window ? gtk_widget_get_window(w.window) : nullptr;
  // A widget that is not realized has no GdkWindow yet, so the caller gets the default report.
  if (!gw) return report;
  Display* dpy = gdk_x11_display_get_xdisplay(im_.display);
  const ::Window xid = gdk_x11_window_get_xid(gw);
  report.xid = xid;
  XWindowAttributes attrs;
  if (XGetWindowAttributes(dpy, xid, &attrs)) {
    int rx = 0, ry = 0;
    ::Window child;
    // A window manager may put the window inside a frame, and attrs.x and attrs.y are relative to
    // that parent. Translating the window's own 0,0 gives its place on the root window.
    XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
    report.rect =
        DesktopRect{rx, ry, static_cast<uint32_t>(attrs.width), static_cast<uint32_t>(attrs.height)};
    report.depth = attrs.depth;
    // IsViewable also requires every ancestor to be mapped, so a window inside an unmapped frame
    // counts as not mapped.
    report.mapped = attrs.map_state == IsViewable;
  }
  int count = 0, ordering = 0;
  if (XRectangle* rects = XShapeGetRectangles(dpy, xid, ShapeInput, &count, &ordering)) {
    // These rectangles are relative to the window, unlike rect, which is in root coordinates.
    for (int i = 0; i < count; ++i)
      report.input_shape.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    XFree(rects);
  }
  return report;
}

}  // namespace brindlow::linux_shell
