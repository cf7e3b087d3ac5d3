#include "host/app.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "host/app_state.h"
#include "host/bridge.h"
#include "host/events.h"
#include "host/handoff.h"
#include "host/hotkey_tray.h"
#include "host/overlays.h"
#include "host/step_aside.h"
#include "host/user_idle.h"
#include "host/visible_shapes.h"
#include "host/watch_loop.h"

namespace brindlow {

RgbaImage default_window_icon() {
  constexpr uint32_t kSize = 32;
  constexpr int kSamples = 8;  // per axis, for anti-aliased edges
  constexpr uint8_t kField[3] = {0xF4, 0x75, 0x21};
  constexpr uint8_t kMark[3] = {0x0F, 0x0F, 0x0F};
  RgbaImage img{kSize, kSize, std::vector<uint8_t>(kSize * kSize * 4)};
  // Play triangle: upright side on x = 8 from y = 8 to 24, point at (24, 16).
  auto inside = [](double x, double y) { return x >= 8 && x <= 24 && std::abs(y - 16) <= (24 - x) / 2; };
  for (uint32_t row = 0; row < kSize; ++row) {
    for (uint32_t col = 0; col < kSize; ++col) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          hits += inside(col + (sx + 0.5) / kSamples, row + (sy + 0.5) / kSamples);
        }
      }
      const double a = static_cast<double>(hits) / (kSamples * kSamples);
      uint8_t* px = &img.pixels[(row * kSize + col) * 4];
      for (int ch = 0; ch < 3; ++ch) {
        px[ch] = static_cast<uint8_t>(std::lround(kField[ch] * (1 - a) + kMark[ch] * a));
      }
      px[3] = 0xFF;
    }
  }
  return img;
}

ShellConfig shell_config(AssetProvider assets) {
  ShellConfig config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  // The home window starts at its configured size, centred, until the first
  // rebuild stretches it over the primary monitor.
  config.main_window = overlay_window_options(kHomeLabel);
  config.main_window.width = 380;
  config.main_window.height = 560;
  config.main_window.centered = true;
  config.default_icon = default_window_icon();
  config.assets = std::move(assets);
  return config;
}

Status setup_host(Host& host, WatchLoop& watch, const std::optional<RgbaImage>& icon) {
  rebuild_overlays(host);
  if (host.shapes) host.shapes->set_composited(host.platform.composited());
  // Without a window manager to ask, the overlays simply never step aside.
  (void)host.platform.watch_fullscreen(
      [&host](std::vector<DesktopWindow> windows) { on_fullscreen_change(host, std::move(windows)); });
  watch_user_idle(host);
  // The tray keeps addressing this label for the rest of the run.
  const std::string home = host.state.home_label.get();
  (void)register_hide_hotkey(host, kDefaultHideAccelerator);
  if (!icon) return Status::failure("the shell configuration has no default window icon for the tray");
  if (Status tray = build_tray(host.platform, *icon, home); !tray.ok) return tray;
  watch.start();
  return Status::success();
}

ShellHooks shell_hooks(Host& host, WatchLoop& watch, const std::optional<RgbaImage>& icon) {
  ShellHooks hooks;
  hooks.command = [&host](const std::string& caller, const std::string& message) {
    return dispatch(host, caller, message);
  };
  // Any close request ends the program; retired satellites are destroyed
  // without one.
  Platform* platform = &host.platform;
  hooks.close_requested = [platform](const std::string&) { platform->request_exit(0); };
  hooks.setup = [&host, &watch, icon] { return setup_host(host, watch, icon); };
  // Before the shell tears down, so no tick reaches into a dying shell.
  hooks.stopped = [&watch] { watch.stop(); };
  hooks.compositing_changed = [&host](bool composited) {
    if (host.shapes) host.shapes->set_composited(composited);
  };
  hooks.drawn = [&host](const std::string& label) {
    if (host.shapes) host.shapes->drawn(label);
  };
  hooks.page_stopped = [&host](const std::string& label) { page_stopped(host, label); };
  return hooks;
}

void open_menu_on_home(Host& host) {
  emit_to(host.platform, host.state.home_label.get(), event::kUiOpenMenu, payload::none());
}

int run_host(Platform& platform, AssetProvider assets) {
  Host host(platform);
  VisibleShapes shapes(host);
  host.shapes = &shapes;
  // A second start shows the running copy's menu instead of a second set of
  // overlays.
  if (platform.claim_instance(kIdentifier, [&host] { open_menu_on_home(host); }) ==
      InstanceClaim::AlreadyRunning) {
    return 0;
  }
  WatchLoop watch(host);
  ShellConfig config = shell_config(std::move(assets));
  ShellHooks hooks = shell_hooks(host, watch, config.default_icon);

  Result<int> result = platform.run(config, std::move(hooks));
  watch.stop();
  if (!result.ok()) {
    std::cerr << "error while running the Brindlow application: " << result.error << '\n';
    return 1;
  }
  return *result.value;
}

}  // namespace brindlow
