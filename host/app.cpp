#include "host/app.h"

#include <iostream>
#include <map>
#include <sstream>
#include <string>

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

std::optional<RgbaImage> read_pam(std::string_view bytes) {
  // "P7", then one "KEY value" per line up to "ENDHDR", then the samples.
  constexpr std::string_view kMagic = "P7\n";
  constexpr std::string_view kEnd = "ENDHDR\n";
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  const std::size_t end = bytes.find(kEnd);
  if (end == std::string_view::npos) return std::nullopt;
  std::map<std::string, std::string, std::less<>> header;
  std::istringstream lines(std::string(bytes.substr(kMagic.size(), end - kMagic.size())));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key, value;
    if (words >> key >> value) header[key] = value;
  }
  auto number = [&](std::string_view key) -> uint32_t {
    auto it = header.find(key);
    if (it == header.end() || it->second.size() > 4 ||
        it->second.find_first_not_of("0123456789") != std::string::npos) {
      return 0;
    }
    return static_cast<uint32_t>(std::stoul(it->second));
  };
  const uint32_t width = number("WIDTH");
  const uint32_t height = number("HEIGHT");
  const std::string_view samples = bytes.substr(end + kEnd.size());
  if (width == 0 || height == 0 || number("DEPTH") != 4 || number("MAXVAL") != 255 ||
      header["TUPLTYPE"] != "RGB_ALPHA" || samples.size() != std::size_t{4} * width * height) {
    return std::nullopt;
  }
  return RgbaImage{width, height, std::vector<uint8_t>(samples.begin(), samples.end())};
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
  if (auto icon = assets ? assets(kTrayIconAsset) : std::nullopt) config.default_icon = read_pam(icon->bytes);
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

int run_host(Platform& platform, AssetProvider assets, RunOptions options) {
  Host host(platform);
  host.state.open_menu_at_start.set(options.open_menu);
  VisibleShapes shapes(host);
  host.shapes = &shapes;
  // A second start shows the running copy's menu instead of a second set of
  // overlays.
  InstanceHandlers handlers;
  handlers.activated = [&host] { open_menu_on_home(host); };
  handlers.action = [&host](std::string_view action) { return on_command_action(host, action); };
  if (platform.claim_instance(kIdentifier, std::move(handlers)) == InstanceClaim::AlreadyRunning) {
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
