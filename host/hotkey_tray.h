// The global hide hotkey and the tray icon with its menu.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_state.h"

namespace brindlow {

// Replaces the hide hotkey with `accelerator`: the new chord is registered
// before the old one is dropped, so a refused, malformed or taken binding
// leaves the working one in place. Typing keys and the chords every program
// uses are refused (`hotkey_refusal`). The chord already held is a no-op.
bool register_hide_hotkey(Host& host, std::string_view accelerator);

void on_hide_hotkey(Platform& platform, ShortcutState state);

// What a second start of the program asks of the running one: the Companion
// Menu on the home window, at once, or as soon as a home page still starting
// can hear it.
void open_menu_on_home(Host& host);

// An action a later start asked of this copy (`--toggle-world`, `--menu`):
// what the hotkey and the tray's Open Character Menu do. False for any other
// name.
bool on_command_action(Host& host, std::string_view action);

inline constexpr char kTrayId[] = "main-tray";
inline constexpr char kTrayTooltip[] = "Brindlow";

std::vector<MenuEntry> tray_menu();
void on_tray_menu_item(Platform& platform, const std::string& home_label, const std::string& item_id);
void on_tray_icon_event(Platform& platform, const std::string& home_label, const TrayIconEvent& e);

// Event-loop thread only. `home_label` is the copy taken at setup.
Status build_tray(Platform& platform, const RgbaImage& icon, const std::string& home_label);

}  // namespace brindlow
