/*
 * Tells a plain X server from Xwayland by two probes in turn, first the XWAYLAND extension and
 * then the names of the RandR outputs; a null or non-X11 display answers false, just as Xwayland
 * does.
 */
#include "host/platform/linux/x11/xwayland.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <cstring>

namespace brindlow::linux_shell {

bool on_plain_x11(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  int opcode = 0, event = 0, error = 0;
  if (XQueryExtension(dpy, "XWAYLAND", &opcode, &event, &error)) return false;
  // Before Xwayland 23.1 there is no such extension, but its outputs are
  // named XWAYLAND0, XWAYLAND1, ...
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
  bool xwayland = false;
  // A null resource list skips the loop, so a server that reports no outputs counts as plain X.
  for (int i = 0; res && !xwayland && i < res->noutput; ++i) {
    if (XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i])) {
      xwayland = info->name && std::strncmp(info->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(info);
    }
  }
  if (res) XRRFreeScreenResources(res);
  return !xwayland;
}

}  // namespace brindlow::linux_shell
