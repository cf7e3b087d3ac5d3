// The program's entry point once a platform backend exists.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "host/app_state.h"
#include "host/platform.h"

namespace brindlow {

using AssetProvider = std::function<std::optional<AssetData>(std::string_view path)>;

inline constexpr char kProductName[] = "Brindlow";
inline constexpr char kVersion[] = "0.1.0";
inline constexpr char kIdentifier[] = "app.brindlow.companion";
inline constexpr char kDefaultHideAccelerator[] = "CommandOrControl+Backquote";

// The shell configuration: product, version, identifier, the configured home
// window and the default window icon (absent when the assets lack it).
ShellConfig shell_config(AssetProvider assets);

struct RunOptions {
  // The home window's page opens the Companion Menu once it has started.
  bool open_menu = false;
};

// Builds the shell config, installs the command handler, the close-request
// handler (exit 0) and the setup step, runs the platform. Returns the process
// exit code; on a failed start prints the fatal message to stderr and returns
// non-zero.
int run_host(Platform& platform, AssetProvider assets, RunOptions options = {});

// The default window icon, which the tray shows: the art tools draw it into
// the page's asset tree (web/tools/art/icon.mjs).
inline constexpr char kTrayIconAsset[] = "/docs/characters/app/tray-icon.pam";

// A netpbm PAM image of 8-bit RGB_ALPHA samples; nullopt for anything else.
std::optional<RgbaImage> read_pam(std::string_view bytes);

class WatchLoop;

// The hooks run_host gives the shell: commands to the bridge, any close
// request ends the program, setup builds the overlays, hotkey, tray and watch
// loop, and the watch loop stops once the event loop has.
ShellHooks shell_hooks(Host& host, WatchLoop& watch, const std::optional<RgbaImage>& icon);

// The one-time setup step: overlays, the default hide hotkey, the tray, then
// the watch loop. Fails when the tray cannot be built.
Status setup_host(Host& host, WatchLoop& watch, const std::optional<RgbaImage>& icon);

}  // namespace brindlow
