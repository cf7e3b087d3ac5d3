#include "host/hotkey_tray.h"

#include <iostream>

#include "host/accelerator.h"
#include "host/event_loop.h"
#include "host/events.h"

namespace brindlow {

namespace {

void log_hotkey_failure(const std::string& error) {
  std::cerr << "failed to register global hide hotkey: " << error << '\n';
}

// A grab takes its key from every program on the desktop: a plain key (or
// Shift with one) would stop the user typing it anywhere. Function keys are
// rarely typed, so they may stand alone.
bool takes_a_typing_key(const Shortcut& s) {
  const bool function_key = s.code.size() >= 2 && s.code[0] == 'F' && s.code[1] >= '1' && s.code[1] <= '9';
  return (s.modifiers & (kModControl | kModAlt | kModSuper)) == 0 && !function_key;
}

}  // namespace

bool register_hide_hotkey(Host& host, std::string_view accelerator) {
  Platform& p = host.platform;
  std::optional<std::string> previous;
  host.state.hide_accelerator.update([&](std::optional<std::string>& current) {
    previous = std::move(current);
    current.reset();
  });
  if (previous) {
    if (auto old = parse_accelerator(*previous); old.ok()) {
      (void)run_on_event_loop(p, [&] { return p.unregister_shortcut(*old.value); });
    }
  }

  auto parsed = parse_accelerator(accelerator);
  if (!parsed.ok()) {
    log_hotkey_failure(parsed.error);
    return false;
  }
  if (takes_a_typing_key(*parsed.value)) {
    log_hotkey_failure("refused accelerator \"" + std::string(accelerator) +
                       "\": it needs Ctrl, Alt or Super (or a function key F1-F24 alone), "
                       "else it would take the key from every program");
    return false;
  }
  Platform* platform = &p;
  Status registered = run_on_event_loop(p, [&] {
    return p.register_shortcut(*parsed.value, [platform](ShortcutState s) { on_hide_hotkey(*platform, s); });
  });
  if (!registered.ok) {
    log_hotkey_failure(registered.error);
    return false;
  }
  host.state.hide_accelerator.set(std::string(accelerator));
  return true;
}

void on_hide_hotkey(Platform& platform, ShortcutState state) {
  if (state == ShortcutState::Pressed) emit_all(platform, event::kTogglePeek, payload::none());
}

std::vector<MenuEntry> tray_menu() {
  return {
      {"open_menu", "Open Character Menu", true, false},
      {"toggle_avatar", "Show / Hide Avatar", true, false},
      {"deploy", "Deploy / Manage Characters", true, false},
      {"settings", "Settings", true, false},
      {"", "", true, true},
      {"quit", "Quit Brindlow", true, false},
  };
}

void on_tray_menu_item(Platform& platform, const std::string& home_label, const std::string& item_id) {
  if (item_id == "open_menu") {
    emit_to(platform, home_label, event::kUiOpenMenu, payload::none());
  } else if (item_id == "toggle_avatar") {
    emit_all(platform, event::kUiToggleAvatar, payload::none());
  } else if (item_id == "deploy") {
    emit_to(platform, home_label, event::kUiDeploy, payload::none());
  } else if (item_id == "settings") {
    emit_to(platform, home_label, event::kUiSettings, payload::none());
  } else if (item_id == "quit") {
    platform.request_exit(0);
  }
}

void on_tray_icon_event(Platform& platform, const std::string& home_label, const TrayIconEvent& e) {
  // The right click's menu is the tray service's own business.
  if (e.kind == TrayIconEvent::Kind::Click && e.button == MouseButton::Left &&
      e.state == ButtonState::Released) {
    emit_to(platform, home_label, event::kUiOpenMenu, payload::none());
  }
}

Status build_tray(Platform& platform, const RgbaImage& icon, const std::string& home_label) {
  TrayConfig config;
  config.id = kTrayId;
  config.tooltip = kTrayTooltip;
  config.icon = icon;
  config.menu = tray_menu();
  config.menu_on_left_click = false;
  Platform* p = &platform;
  config.on_icon_event = [p, home_label](const TrayIconEvent& e) { on_tray_icon_event(*p, home_label, e); };
  config.on_menu_item = [p, home_label](const std::string& id) { on_tray_menu_item(*p, home_label, id); };
  return platform.create_tray(config);
}

}  // namespace brindlow
