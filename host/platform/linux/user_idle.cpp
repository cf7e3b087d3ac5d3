// Whether the user is at work, for sessions where the pointer cannot tell:
// on Wayland it moves over our own windows only, and Xwayland's pointer only
// over X11 windows. Plain X11 keeps the cursor feed.
#include "host/platform/linux/idle_dbus.h"
#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/wayland/watches.h"
#include "host/platform/linux/x11/xwayland.h"

namespace brindlow::linux_shell {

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
    if (on_plain_x11(im.display)) {
      result = Status::failure("the pointer tells on X11");
      return;
    }
    const auto ms = static_cast<uint32_t>(idle_after.count());
    im.idle_notify = wayland::watch_idle(im.display, ms, on_change);
    if (im.idle_notify) {
      result = Status::success();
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
