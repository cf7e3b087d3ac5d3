// The program as the end-to-end tests drive it: the real host and shell, with
// the control channel of control.cpp on stdin/stdout.
#include "host/app.h"
#include "host/platform/linux/e2e/probe.h"

int main() {
  brindlow::linux_shell::LinuxPlatform platform;
  return brindlow::linux_shell::run_with_control_channel(
      platform, [](brindlow::Platform& shell, brindlow::AssetProvider assets) {
        return brindlow::run_host(shell, std::move(assets));
      });
}
