// The desktop's idle monitor over the session bus, for sessions whose
// compositor tells nothing on the Wayland side (GNOME, also under XWayland):
// GNOME's Mutter IdleMonitor, else org.freedesktop.ScreenSaver, whose
// screen saver turning on and off stands for the user leaving and coming back.
// Main thread.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace brindlow::linux_shell {

class DbusIdleWatch {
 public:
  // Reports true after `timeout_ms` without input, false at the next input.
  // None when the session bus has neither service.
  static std::unique_ptr<DbusIdleWatch> create(uint32_t timeout_ms, std::function<void(bool idle)> report);
  ~DbusIdleWatch();
  DbusIdleWatch(const DbusIdleWatch&) = delete;
  DbusIdleWatch& operator=(const DbusIdleWatch&) = delete;

  const char* service() const {
    return mutter_ ? "org.gnome.Mutter.IdleMonitor" : "org.freedesktop.ScreenSaver";
  }

 private:
  DbusIdleWatch() = default;
  bool start_mutter(uint32_t timeout_ms);
  bool start_screensaver();
  void on_signal(const char* member, GVariant* parameters);
  void add_active_watch();
  void tell(bool idle);

  GDBusConnection* bus_ = nullptr;
  GCancellable* cancel_ = nullptr;
  unsigned subscription_ = 0;
  bool mutter_ = false;
  uint32_t idle_watch_ = 0;
  uint32_t active_watch_ = 0;
  std::function<void(bool)> report_;
};

}  // namespace brindlow::linux_shell
