// The tray icon as a StatusNotifierItem on the session bus, with its menu
// exported over com.canonical.dbusmenu.
#pragma once

#include <memory>

#include "host/platform.h"

namespace brindlow::linux_shell {

// Main thread only. Without a session bus or a tray host the item simply
// stays invisible; it registers as soon as a StatusNotifierWatcher appears.
class SniTray {
 public:
  explicit SniTray(const TrayConfig& config);
  ~SniTray();
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace brindlow::linux_shell
