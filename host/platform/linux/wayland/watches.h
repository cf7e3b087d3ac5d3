// The compositor's idle notice and window list on GDK's Wayland connection.
// Main thread.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/platform.h"
#include "host/platform/linux/wayland/idle_notify.h"
#include "host/platform/linux/wayland/toplevels.h"

namespace brindlow::linux_shell::wayland {

// None when `display` is not GDK's Wayland display or the compositor offers
// no idle notice.
std::unique_ptr<IdleNotify> watch_idle(GdkDisplay* display, uint32_t timeout_ms,
                                       std::function<void(bool)> report);

// Full-screen windows, each covering its output as GDK places that monitor
// (physical pixels), reported again when the monitors change.
class FullscreenWatch {
 public:
  // None when `display` is not GDK's Wayland display or the compositor does
  // not list its windows.
  static std::unique_ptr<FullscreenWatch> create(GdkDisplay* display,
                                                 std::function<void(std::vector<DesktopWindow>)> report);
  ~FullscreenWatch();
  FullscreenWatch(const FullscreenWatch&) = delete;
  FullscreenWatch& operator=(const FullscreenWatch&) = delete;

 private:
  FullscreenWatch() = default;
  GdkScreen* screen_ = nullptr;
  gulong monitors_changed_ = 0;
  std::unique_ptr<ForeignToplevels> toplevels_;
};

}  // namespace brindlow::linux_shell::wayland
