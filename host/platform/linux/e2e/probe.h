// Looks inside the running shell for the end-to-end test build: evaluates
// script in a page and describes the real windows (X11 in full; elsewhere what
// the toolkit knows). Main thread only.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "host/platform/linux/linux_platform.h"

namespace brindlow::linux_shell {

class Probe {
 public:
  explicit Probe(LinuxPlatform& platform) : platform_(platform) {}

  // Evaluates a JavaScript expression in the page of `label`, awaits it and
  // hands back its JSON text (or the error text).
  void evaluate(const std::string& label, const std::string& expression,
                std::function<void(bool ok, std::string result)> done);
  // Every window: label, X id, root geometry in physical pixels, whether it
  // is mapped, its X input shape rectangles, the page's address. Off X11
  // also the surface's own size and the monitor it entered.
  nlohmann::json windows();
  // Asks to close the window as the window manager would.
  bool close(const std::string& label);

 private:
  LinuxPlatform& platform_;
};

// Runs `host` on a platform that reports to stdout, as JSON lines, every
// event the host emits, every command it serves and every switch of mouse
// handling, and that takes line commands on stdin (see e2e_main.cpp).
int run_with_control_channel(
    LinuxPlatform& platform,
    const std::function<int(Platform&, std::function<std::optional<AssetData>(std::string_view)>)>& host);

}  // namespace brindlow::linux_shell
