#include "host/hotkey_tray.h"

#include <iostream>
#include <utility>

#include "host/accelerator.h"
#include "host/event_loop.h"
#include "host/events.h"

namespace brindlow {

namespace {

void log_hotkey_failure(const std::string& error) {
  std::cerr << "failed to register global hide hotkey: " << error << '\n';
}

}  // namespace

bool register_hide_hotkey(Host& host, std::string_view accelerator) {
  Platform& p = host.platform;
  auto parsed = parse_accelerator(accelerator);
  if (!parsed.ok()) {
    log_hotkey_failure(parsed.error);
    return false;
  }
  if (auto why = hotkey_refusal(*parsed.value)) {
    log_hotkey_failure("refused accelerator \"" + std::string(accelerator) + "\": " + *why);
    return false;
  }
  // The whole swap runs on the event loop, so two callers cannot interleave
  // between reading the old binding and storing the new one.
  Platform* platform = &p;
  Status swapped = run_on_event_loop(p, [&]() -> Status {
    std::optional<Shortcut> old;
    if (auto text = host.state.hide_accelerator.get()) {
      if (auto o = parse_accelerator(*text); o.ok()) old = std::move(*o.value);
    }
    // The same chord stays as it is: dropping it first would leave a moment
    // without one, and grabbing it twice fails.
    if (old != *parsed.value) {
      Status registered =
          p.register_shortcut(*parsed.value, [platform](ShortcutState s) { on_hide_hotkey(*platform, s); });
      if (!registered.ok) return registered;
      if (old) (void)p.unregister_shortcut(*old);
    }
    host.state.hide_accelerator.set(std::string(accelerator));
    return Status::success();
  });
  if (!swapped.ok) {
    log_hotkey_failure(swapped.error);
    return false;
  }
  return true;
}

void on_hide_hotkey(Platform& platform, ShortcutState state) {
  if (state == ShortcutState::Pressed) emit_all(platform, event::kTogglePeek, payload::none());
}

void open_menu_on_home(Host& host) {
  // Raised first and taken back once the page listens, so that exactly one of
  // this and the page's own start opens it, however the two interleave.
  host.state.open_menu_at_start.set(true);
  const std::string home = host.state.home_label.get();
  if (!host.state.listening.get().contains(home)) return;
  bool still_raised = false;
  host.state.open_menu_at_start.update([&](bool& raised) { still_raised = std::exchange(raised, false); });
  if (still_raised) emit_to(host.platform, home, event::kUiOpenMenu, payload::none());
}

bool on_command_action(Host& host, std::string_view action) {
  if (action == "toggle-world") {
    on_hide_hotkey(host.platform, ShortcutState::Pressed);
  } else if (action == "menu") {
    open_menu_on_home(host);
  } else {
    return false;
  }
  return true;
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
