// The program: the host's logic on the GTK/WebKitGTK shell, serving the page
// compiled into this binary.
#include "host/app.h"
#include "host/assets.h"
#include "host/platform/linux/linux_platform.h"

int main() {
  brindlow::linux_shell::LinuxPlatform platform;
  return brindlow::run_host(platform,
                            [](std::string_view path) { return brindlow::embedded_assets().find(path); });
}
