/*
 * Runs the whole host against a fake platform: run_host starts up, a script set on the fake plays
 * the user or a page, and the run ends through a close request, the tray or request_exit. The
 * checks then look at the exit code, the captured stderr and what the fake recorded. One test
 * calls setup_host directly, and the last ones look at the shell configuration and the reader of
 * the default icon. Threads started inside a script are joined after the run.
 */
#include "host/app.h"

#include <chrono>
#include <thread>

#include "host/event_loop.h"
#include "host/tests/host_fixture.h"
#include "host/watch_loop.h"

namespace brindlow::testing {
namespace {

struct Outcome {
  int code;
  std::string err;
};

// Returns only when the host has stopped, so a script must end the run unless start-up fails.
// Stderr is captured from before start-up, which lets a test require that nothing was logged.
Outcome run(FakePlatform& fake) {
  ::testing::internal::CaptureStderr();
  int code = run_host(fake, icon_only_assets());
  return {code, ::testing::internal::GetCapturedStderr()};
}

// Closing a satellite ends the program just as closing the home window does, with code 0 and
// nothing on stderr.
TEST(RunHost, CloseRequestsAndQuitEndWithZero) {
  const std::pair<const char*, std::function<void(FakePlatform&)>> cases[] = {
      {"close main", [](FakePlatform& f) { f.hooks().close_requested("main"); }},
      {"close a satellite", [](FakePlatform& f) { f.hooks().close_requested("overlay-1"); }},
      {"tray quit", [](FakePlatform& f) { f.click_tray_item("quit"); }},
  };
  for (const auto& [name, script] : cases) {
    FakePlatform fake;
    fake.set_monitors({mon(0, 0), mon(1920, 0)});
    fake.set_script([&](FakePlatform& f) {
      // Right after start-up every overlay lets the mouse pass through.
      EXPECT_TRUE(f.window("main")->ignore_mouse && f.window("overlay-1")->ignore_mouse) << name;
      script(f);
    });
    Outcome r = run(fake);
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_TRUE(fake.tray()) << name;
    EXPECT_EQ(fake.registered_shortcuts(), (std::vector<Shortcut>{{kModControl, "Backquote"}})) << name;
  }
}

// Unplugging the second monitor first sends a recall and only later destroys overlay-1. The code 3
// at the end comes from the test's own request_exit, so it shows that losing the window did not
// end the run.
TEST(RunHost, RetiringASatelliteKeepsTheProgramRunning) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0), mon(1920, 0)});
  std::thread user;
  fake.set_script([&](FakePlatform& f) {
    // The waiting happens on its own thread so that the script can return and the loop go on
    // running.
    user = std::thread([&f] {
      // Unplug once the watch loop has taken its first display signature
      // (the setup's rebuild was the first query).
      auto wait_until = [](auto done) {
        // A condition that never comes true is given up after 20 seconds, so the checks below fail
        // and request_exit is still reached instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      };
      wait_until([&f] { return f.monitor_queries() >= 2; });
      f.set_monitors({mon(0, 0)});
      // Closed only once its grace is over.
      wait_until([&f] { return !f.emitted("recall").empty(); });
      EXPECT_TRUE(f.destroyed().empty());
      // The condition calls let_time_pass on each poll before it looks, so the grace period is
      // pushed along while waiting.
      wait_until([&f] {
        f.let_time_pass();
        return !f.destroyed().empty();
      });
      EXPECT_EQ(f.destroyed(), std::vector<std::string>{"overlay-1"});
      EXPECT_FALSE(f.exit_code());
      f.request_exit(3);
    });
  });
  Outcome r = run(fake);
  // Needed before user goes out of scope, because destroying a joinable std::thread terminates the
  // process.
  user.join();
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(fake.emitted("recall").size(), 1u);
}

// There is no window to close here, so the tray's quit item ends the run. No reconfigure event
// goes out.
TEST(RunHost, SetupWithoutTheHomeWindowStillStartsHotkeyAndTray) {
  FakePlatform fake;
  fake.omit_main_window();
  fake.set_monitors({mon(0, 0)});
  fake.set_script([](FakePlatform& f) { f.click_tray_item("quit"); });
  Outcome r = run(fake);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fake.window_labels().empty());
  EXPECT_TRUE(fake.emitted("reconfigure").empty());
  EXPECT_TRUE(fake.tray());
  EXPECT_EQ(fake.registered_shortcuts().size(), 1u);
}

TEST(RunHost, AHeldDefaultHotkeyIsLoggedAndTheProgramRuns) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0)});
  fake.refuse_shortcut("Backquote", "already grabbed");
  fake.set_script([](FakePlatform& f) { f.hooks().close_requested("main"); });
  Outcome r = run(fake);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "failed to register global hide hotkey: already grabbed\n");
}

TEST(RunHost, AStoredBindingRefusedAtStartLeavesTheDefaultWorking) {
  // The home page pushes its saved binding right after start; one from an
  // older save ("Shift+K") or one another program holds is refused.
  const char* const refused[] = {"Shift+K", "Ctrl+J"};
  // Shift+K breaks the rule for hotkeys, while Ctrl+J is turned down by the platform, which
  // refuses KeyJ. Either way the page hears false, and pressing the default afterwards still emits
  // one toggle-peek.
  for (const char* accel : refused) {
    FakePlatform fake;
    fake.set_monitors({mon(0, 0)});
    fake.refuse_shortcut("KeyJ", "already grabbed");
    std::string answer;
    fake.set_script([&](FakePlatform& f) {
      answer = f.hooks()
                   .command("main", page_message("set_hide_shortcut",
                                                 std::string(R"({"accelerator":")") + accel + "\"}"))
                   .body;
      f.press_shortcut({kModControl, "Backquote"}, ShortcutState::Pressed);
      f.hooks().close_requested("main");
    });
    Outcome r = run(fake);
    EXPECT_EQ(answer, "false") << accel;
    EXPECT_NE(r.err.find("failed to register global hide hotkey: "), std::string::npos) << accel;
    EXPECT_EQ(fake.registered_shortcuts(), (std::vector<Shortcut>{{kModControl, "Backquote"}})) << accel;
    EXPECT_EQ(fake.emitted("toggle-peek").size(), 1u) << accel;
  }
}

TEST(RunHost, AFailedTrayIsFatal) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0)});
  fake.fail_tray("no tray");
  Outcome r = run(fake);
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.err, "error while running the Brindlow application: no tray\n");
}

// The icon is passed to setup_host as nullopt; set-up must fail with an error that mentions it and
// create no tray.
TEST(RunHost, SetupNeedsTheDefaultIcon) {
  FakePlatform fake;
  fake.add_window("main");
  Host host(fake);
  WatchLoop watch(host);
  Status s = setup_host(host, watch, std::nullopt);
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.error.find("icon"), std::string::npos);
  EXPECT_FALSE(fake.tray());
}

TEST(RunHost, QuittingWithCallsQueuedBehindTheLoopReleasesEveryWaiter) {
  // The home page's set_hide_shortcut and another caller wait on tasks the
  // loop has not run when it stops; the watch loop is running too.
  FakePlatform fake;
  fake.set_monitors({mon(0, 0), mon(1920, 0)});
  std::thread page;
  std::thread other;
  CommandReply reply;
  Status waited;
  fake.set_script([&](FakePlatform& f) {
    page = std::thread([&] {
      reply = f.hooks().command("main", page_message("set_hide_shortcut", R"({"accelerator":"Ctrl+K"})"));
    });
    other = std::thread([&] { waited = run_on_event_loop(f, [] { return Status::success(); }); });
    while (f.pending_tasks() < 2) std::this_thread::yield();
    f.click_tray_item("quit");
  });
  Outcome r = run(fake);
  // These joins return only if quitting woke both waiters; otherwise the test hangs here. They
  // also have to come before reply and waited are read, since the two threads write them.
  page.join();
  other.join();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(reply.body, "false");
  EXPECT_FALSE(waited.ok);
}

TEST(RunHost, BridgeCommandsReachTheState) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0), mon(1920, 0)});
  fake.set_script([](FakePlatform& f) {
    CommandReply r = f.hooks().command("overlay-1", page_message("get_window_config"));
    EXPECT_EQ(
        r.body,
        R"({"label":"overlay-1","isHome":false,"neighbors":{"left":"main","right":null},"satellites":["overlay-1"],"softwareGL":false,"hotkey":"grab"})");
    f.request_exit(0);
  });
  EXPECT_EQ(run(fake).code, 0);
}

TEST(RunHost, AReloadingPageIsHandedNoChampionUntilItAsksAgain) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0), mon(1920, 0)});
  fake.set_script([](FakePlatform& f) {
    // The payload does not matter here; the answer depends on whether overlay-1 listens. Asking
    // for its window config makes it count as listening, and stopping its page undoes that. The
    // main page does not ask in this test, so the sender need not be listening.
    const std::string drag = page_message("cross_drag", R"({"dir":"right","payload":{},"entryFracY":0})");
    auto answer = [&] { return f.hooks().command("main", drag).body; };
    EXPECT_EQ(answer(), "false");
    f.hooks().command("overlay-1", page_message("get_window_config"));
    EXPECT_EQ(answer(), "true");
    f.stop_page("overlay-1");
    EXPECT_EQ(answer(), "false");
    f.request_exit(0);
  });
  EXPECT_EQ(run(fake).code, 0);
}

TEST(ShellConfiguration, HomeWindowAndIdentity) {
  bool asked = false;
  ShellConfig c = shell_config([&](std::string_view path) {
    // Overwritten on every lookup, so what counts below is the last call: c.assets must pass the
    // path on to this function.
    asked = path == "/index.html";
    return std::optional<AssetData>();
  });
  EXPECT_EQ(c.product_name, "Brindlow");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_FALSE(c.identifier.empty());
  const WindowOptions& w = c.main_window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Brindlow");
  EXPECT_EQ(w.width, 380u);
  EXPECT_EQ(w.height, 560u);
  EXPECT_TRUE(w.centered && w.transparent && !w.decorations && w.always_on_top && w.skip_taskbar &&
              !w.shadow);
  // Focusable by a click, never focused just by appearing.
  EXPECT_TRUE(w.visible && w.focusable && !w.focused && w.closable);
  EXPECT_FALSE(w.resizable || w.minimizable || w.maximizable);
  c.assets("/index.html");
  EXPECT_TRUE(asked);
}

TEST(DefaultIcon, ComesFromTheAssetTreeAsAPam) {
  const RgbaImage icon = *shell_config(icon_only_assets()).default_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.pixels, std::vector<uint8_t>(32u * 32u * 4u, 0x40));
  // Built without the page: no icon, so start-up stops (RunHost.SetupNeedsTheDefaultIcon).
  EXPECT_FALSE(shell_config([](std::string_view) { return std::optional<AssetData>(); }).default_icon);
}

TEST(DefaultIcon, OnlyAnRgbaPamOfTheSizeItStatesIsRead) {
  const std::string good = pam_text(2, 1, '\x7f');
  // Replaces one piece of the good file, so a row is wrong in a single way. If the piece were not
  // found, replace would throw std::out_of_range, so a misspelt row cannot pass unnoticed.
  auto header_with = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    return text.replace(text.find(from), from.size(), to);
  };
  // The good image is 2 x 1 pixels of four bytes, so 8 sample bytes: one row has 7 and another 9.
  // The twenty-digit width is too large for 64 bits.
  const std::pair<const char*, std::string> bad[] = {
      {"another netpbm kind", header_with("P7", "P6")},
      {"no end of header", header_with("ENDHDR", "ENDHDX")},
      {"three samples a pixel", header_with("DEPTH 4", "DEPTH 3")},
      {"16-bit samples", header_with("MAXVAL 255", "MAXVAL 65535")},
      {"grey and alpha", header_with("RGB_ALPHA", "GRAYSCALE_ALPHA")},
      {"no width", header_with("WIDTH 2", "")},
      {"a width past reason", header_with("WIDTH 2", "WIDTH 99999999999999999999")},
      {"samples missing", good.substr(0, good.size() - 1)},
      {"samples left over", good + "x"},
      {"empty", ""},
  };
  for (const auto& [why, text] : bad) EXPECT_FALSE(read_pam(text)) << why;
  const auto image = read_pam(good);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  EXPECT_EQ(image->pixels, std::vector<uint8_t>(8, 0x7f));
}

}  // namespace
}  // namespace brindlow::testing
