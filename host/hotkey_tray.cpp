#include "host/hotkey_tray.h"

#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>

#include "host/accelerator.h"
#include "host/events.h"

namespace brindlow {

namespace {

struct Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  Status result;

  void finish(Status s) {
    {
      std::lock_guard lock(mutex);
      if (done) return;
      done = true;
      result = std::move(s);
    }
    cv.notify_all();
  }
};

// Lives inside the posted task; if the loop destroys the task unrun, the
// waiter is released with a failure instead of waiting for ever.
struct Finisher {
  std::shared_ptr<Waiter> waiter;
  ~Finisher() {
    if (waiter) waiter->finish(Status::failure("the event loop dropped the task"));
  }
};

void log_hotkey_failure(const std::string& error) {
  std::cerr << "failed to register global hide hotkey: " << error << '\n';
}

}  // namespace

Status run_on_event_loop(Platform& platform, const std::function<Status()>& task) {
  if (platform.on_event_loop_thread()) return task();
  auto waiter = std::make_shared<Waiter>();
  auto finisher = std::make_shared<Finisher>();
  finisher->waiter = waiter;
  Status posted = platform.post([finisher, &task] { finisher->waiter->finish(task()); });
  finisher.reset();
  if (!posted.ok) return posted;
  std::unique_lock lock(waiter->mutex);
  waiter->cv.wait(lock, [&] { return waiter->done; });
  return waiter->result;
}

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
