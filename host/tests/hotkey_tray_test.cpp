/*
 * These tests check the global hide shortcut and the tray icon against the fake platform. A
 * binding is parsed, checked and registered on the event loop, and its text is stored in the host
 * state on success. A failure goes to stderr and leaves the earlier binding in force. Shortcut
 * presses and tray actions come out as emitted events, or as an exit code for quitting, and the
 * tests compare those.
 */
#include "host/hotkey_tray.h"

#include <atomic>
#include <latch>
#include <thread>

#include "host/app.h"
#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

using E = FakePlatform::Emitted;
// These are the parsed forms the accelerator texts must reach: "CommandOrControl" and "Ctrl" both
// give kModControl here, and "`" and "Backquote" name the same key.
const Shortcut kCtrlBackquote{kModControl, "Backquote"};
const Shortcut kCtrlK{kModControl, "KeyK"};

class Hotkey : public HostTest {
 protected:
  // Captures stderr around the call, since the reason for a refusal is logged while the caller
  // gets just a bool.
  bool set(const std::string& accel) {
    ::testing::internal::CaptureStderr();
    bool ok = register_hide_hotkey(host, accel);
    log = ::testing::internal::GetCapturedStderr();
    return ok;
  }
  // What the latest set() wrote to stderr, replaced on each call. When set() runs on another
  // thread, join that thread before reading this.
  std::string log;
};

TEST_F(Hotkey, ANewChordIsTakenBeforeTheOldIsDroppedTheSameChordStays) {
  ASSERT_TRUE(set("CommandOrControl+Backquote"));
  EXPECT_EQ(fake.registered_shortcuts(), std::vector<Shortcut>{kCtrlBackquote});
  // Another spelling of the chord already held: nothing is grabbed or dropped.
  EXPECT_TRUE(set("Ctrl+`"));
  EXPECT_TRUE(fake.unregistered_shortcuts().empty());
  EXPECT_EQ(fake.registered_shortcuts(), std::vector<Shortcut>{kCtrlBackquote});
  // The text is stored as last written, even though the chord it stands for did not change.
  EXPECT_EQ(host.state.hide_accelerator.get(), "Ctrl+`");
  EXPECT_TRUE(set("Ctrl+K"));
  EXPECT_EQ(fake.registered_shortcuts(), std::vector<Shortcut>{kCtrlK});
  EXPECT_EQ(fake.unregistered_shortcuts(), std::vector<Shortcut>{kCtrlBackquote});
  EXPECT_EQ(host.state.hide_accelerator.get(), "Ctrl+K");
  EXPECT_EQ(log, "");
}

TEST_F(Hotkey, ARefusedBindingKeepsTheWorkingOne) {
  // This lets "Ctrl+J" parse and pass the host's own rules, then fail at the platform.
  fake.refuse_shortcut("KeyJ", "held by another program");
  // The cases fail at different stages: unreadable text, a chord the platform won't give, and
  // readable chords that the host itself refuses.
  const std::pair<const char*, const char*> cases[] = {
      {"", "invalid accelerator \"\": it is empty"},
      {"Ctrl+Nope", "invalid accelerator \"Ctrl+Nope\": unknown key \"Nope\""},
      {"Ctrl+J", "held by another program"},
      // Saves from before the bare-key rule.
      {"K", "refused accelerator \"K\": it needs Ctrl, Alt or Super"},
      {"Shift+K", "refused accelerator \"Shift+K\": it needs Ctrl, Alt or Super"},
      {"Ctrl+C", "refused accelerator \"Ctrl+C\": it is copy in every program"},
  };
  ASSERT_TRUE(set("CommandOrControl+Backquote"));
  for (const auto& [accel, message] : cases) {
    EXPECT_FALSE(set(accel)) << accel;
    // Searching backwards from position 0 can match just there, so this tests the prefix.
    EXPECT_EQ(log.rfind("failed to register global hide hotkey: ", 0), 0u) << log;
    EXPECT_NE(log.find(message), std::string::npos) << log;
    // The old chord must still be held and must not have been dropped and taken again, which the
    // empty unregistered list shows.
    EXPECT_EQ(fake.registered_shortcuts(), std::vector<Shortcut>{kCtrlBackquote}) << accel;
    EXPECT_TRUE(fake.unregistered_shortcuts().empty()) << accel;
    EXPECT_EQ(host.state.hide_accelerator.get(), "CommandOrControl+Backquote") << accel;
  }
  // The kept binding still toggles peek.
  fake.press_shortcut(kCtrlBackquote, ShortcutState::Pressed);
  EXPECT_EQ(fake.emitted(), (std::vector<E>{{"*", "toggle-peek", "null"}}));
}

TEST_F(Hotkey, RegistrationFromAnotherThreadRunsOnTheEventLoop) {
  std::atomic<bool> done{false};
  std::latch loop_ready{1};
  // Plays the event loop: it takes over the role of loop thread, then runs posted tasks until told
  // to stop. Without it the calls below would wait for a task that nobody runs.
  std::thread loop([&] {
    fake.become_loop_thread();
    loop_ready.count_down();
    while (!done) {
      fake.run_posted();
      std::this_thread::yield();
    }
  });
  // Until the loop thread takes over, this thread counts as the loop.
  loop_ready.wait();
  // The fake refuses (un)registration off the loop thread, so success proves the hop.
  EXPECT_EQ(call("main", "set_hide_shortcut", R"({"accelerator":"Ctrl+K"})").body, "true");
  EXPECT_EQ(call("main", "set_hide_shortcut", R"({"accelerator":"Alt+F5"})").body, "true");
  EXPECT_EQ(fake.unregistered_shortcuts(), std::vector<Shortcut>{kCtrlK});
  // The loop ends on this flag, so it must be set before the join or the join would hang.
  done = true;
  loop.join();
  EXPECT_EQ(fake.registered_shortcuts(), (std::vector<Shortcut>{{kModAlt, "F5"}}));
}

TEST_F(Hotkey, APostTheLoopRefusesOrDropsIsAFailure) {
  // The test's own thread counts as the loop here, so the binding is requested from a second
  // thread to force a post. That thread then blocks until its task is run or dropped.
  std::thread caller([&] { EXPECT_FALSE(set("Ctrl+K")); });
  while (fake.pending_tasks() == 0) std::this_thread::yield();
  // Dropping must wake the waiting caller with a failure; otherwise the join below would not
  // return.
  fake.drop_posted();  // an event loop that shut down
  caller.join();
  EXPECT_NE(log.find("stopped before running"), std::string::npos) << log;

  // Now the post itself fails, so there is no task to wait for and the call returns at once.
  fake.fail_post(true);
  std::thread([&] { EXPECT_FALSE(set("Ctrl+K")); }).join();
  EXPECT_NE(log.find("post refused"), std::string::npos) << log;
  EXPECT_TRUE(fake.registered_shortcuts().empty());
}

TEST_F(Hotkey, PressesToggleEveryWindowReleasesDoNothing) {
  ASSERT_TRUE(set("CommandOrControl+Backquote"));
  fake.press_shortcut(kCtrlBackquote, ShortcutState::Pressed);
  fake.press_shortcut(kCtrlBackquote, ShortcutState::Released);
  fake.press_shortcut(kCtrlBackquote, ShortcutState::Pressed);
  // Three events went in and two toggles came out, as the release in the middle adds none. The "*"
  // target addresses all windows.
  EXPECT_EQ(fake.emitted(), (std::vector<E>{{"*", "toggle-peek", "null"}, {"*", "toggle-peek", "null"}}));
}

class Tray : public HostTest {
 protected:
  // Builds the tray for the home label "main", which the menu routes keep from then on.
  void SetUp() override { ASSERT_TRUE(build_tray(fake, test_icon(), "main").ok); }
};

TEST_F(Tray, IconAndMenuAsBuilt) {
  auto tray = fake.tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->id, "main-tray");
  EXPECT_EQ(tray->tooltip, "Brindlow");
  // A left click has its own action, tested below, so it must not also bring up the tray's menu.
  EXPECT_FALSE(tray->menu_on_left_click);
  EXPECT_EQ(tray->icon.width, 32u);
  std::vector<std::pair<std::string, std::string>> items;
  for (const MenuEntry& m : tray->menu) {
    EXPECT_TRUE(m.enabled);
    // A separator is recorded as "-" to make its place in the order visible in one comparison.
    items.emplace_back(m.separator ? "-" : m.id, m.text);
  }
  const std::vector<std::pair<std::string, std::string>> want = {
      {"open_menu", "Open Character Menu"},
      {"toggle_avatar", "Show / Hide Avatar"},
      {"deploy", "Deploy / Manage Characters"},
      {"settings", "Settings"},
      {"-", ""},
      {"quit", "Quit Brindlow"},
  };
  EXPECT_EQ(items, want);
}

TEST_F(Tray, MenuItemsRouteToTheKeptHomeLabel) {
  host.state.home_label.set("overlay-3");  // later rebuilds do not move the tray
  // Ids match exactly, so "Settings" with a capital and the empty id emit nothing. Showing or
  // hiding the avatar goes to all windows, the other actions to home alone.
  const std::pair<const char*, std::vector<E>> cases[] = {
      {"open_menu", {{"main", "ui-open-menu", "null"}}},
      {"toggle_avatar", {{"*", "ui-toggle-avatar", "null"}}},
      {"deploy", {{"main", "ui-deploy", "null"}}},
      {"settings", {{"main", "ui-settings", "null"}}},
      {"Settings", {}},
      {"", {}},
  };
  for (const auto& [id, want] : cases) {
    fake.clear_log();
    fake.click_tray_item(id);
    EXPECT_EQ(fake.emitted(), want) << id;
  }
  // No exit code exists until quit is chosen, which tells "not asked to exit" apart from exit code
  // 0.
  EXPECT_FALSE(fake.exit_code());
  fake.click_tray_item("quit");
  EXPECT_EQ(fake.exit_code(), 0);
}

TEST_F(Tray, OnlyAReleasedLeftClickOpensTheMenu) {
  using K = TrayIconEvent::Kind;
  // The first row is the one that opens the menu. Each other row differs from it in a single
  // field, so a check left out for kind, button or state would show up.
  const std::pair<TrayIconEvent, bool> cases[] = {
      {{K::Click, MouseButton::Left, ButtonState::Released}, true},
      {{K::Click, MouseButton::Left, ButtonState::Pressed}, false},
      {{K::Click, MouseButton::Right, ButtonState::Released}, false},
      {{K::Click, MouseButton::Middle, ButtonState::Released}, false},
      {{K::DoubleClick, MouseButton::Left, ButtonState::Released}, false},
      {{K::Enter, MouseButton::Left, ButtonState::Released}, false},
      {{K::Move, MouseButton::Left, ButtonState::Released}, false},
      {{K::Leave, MouseButton::Left, ButtonState::Released}, false},
  };
  for (const auto& [e, opens] : cases) {
    fake.clear_log();
    fake.tray_icon_event(e);
    const std::vector<E> want = opens ? std::vector<E>{{"main", "ui-open-menu", "null"}} : std::vector<E>{};
    EXPECT_EQ(fake.emitted(), want);
  }
}

TEST(TrayFailure, IsReported) {
  // Uses a fake of its own, because the Tray fixture insists on a successful build.
  FakePlatform fake;
  fake.fail_tray("no status notifier host");
  Status s = build_tray(fake, test_icon(), "main");
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.error, "no status notifier host");
}

}  // namespace
}  // namespace brindlow::testing
