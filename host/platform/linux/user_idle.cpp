// Whether the user is at work, for sessions where the pointer cannot tell:
// on Wayland it moves over our own windows only, and XWayland's pointer only
// over X11 windows. Plain X11 keeps the cursor feed.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include <cstring>

#include "host/platform/linux/idle_dbus.h"
#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/wayland/session.h"

namespace brindlow::linux_shell {

namespace {

bool on_xwayland(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  int opcode = 0, event = 0, error = 0;
  if (XQueryExtension(dpy, "XWAYLAND", &opcode, &event, &error)) return true;
  // Before Xwayland 23.1 there is no such extension, but its outputs are
  // named XWAYLAND0, XWAYLAND1, ...
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
  bool found = false;
  for (int i = 0; res && !found && i < res->noutput; ++i) {
    if (XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i])) {
      found = info->name && std::strncmp(info->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(info);
    }
  }
  if (res) XRRFreeScreenResources(res);
  return found;
}

}  // namespace

LinuxPlatform::Impl::Impl() = default;
LinuxPlatform::Impl::~Impl() = default;

Status LinuxPlatform::watch_user_idle(std::chrono::milliseconds idle_after,
                                      std::function<void(bool)> on_change) {
  Status result = Status::failure("the event loop has stopped");
  impl_->run_on_main([&] {
    Impl& im = *impl_;
    if (!im.display) {
      result = Status::failure("the shell is not running");
      return;
    }
    const auto ms = static_cast<uint32_t>(idle_after.count());
    im.idle_notify = wayland::watch_idle(im.display, ms, on_change);
    if (im.idle_notify) {
      result = Status::success();
      return;
    }
    if (GDK_IS_X11_DISPLAY(im.display) && !on_xwayland(im.display)) {
      result = Status::failure("the pointer tells on X11");
      return;
    }
    im.idle_dbus = DbusIdleWatch::create(ms, std::move(on_change));
    result = im.idle_dbus ? Status::success()
                          : Status::failure(
                                "the session offers no idle notice (no ext_idle_notifier_v1, "
                                "org_kde_kwin_idle, Mutter IdleMonitor or ScreenSaver)");
  });
  return result;
}

}  // namespace brindlow::linux_shell
