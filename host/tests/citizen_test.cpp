// Living beside the user's other windows: one running copy, stepping aside
// for full-screen applications, starting at login.
#include "host/app.h"
#include "host/autostart.h"
#include "host/step_aside.h"
#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

// FakePlatform::run is what stores the config, so an empty config() shows that run_host returned
// before it entered the event loop. No script is set either: a run that went on by mistake would
// sit in the fake loop until its 30-second timeout.
TEST(SingleInstance, ASecondStartEndsAtOnceWithZero) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0)});
  fake.set_instance_claim(InstanceClaim::AlreadyRunning);
  EXPECT_EQ(run_host(fake, icon_only_assets()), 0);
  EXPECT_FALSE(fake.config()) << "the shell must not start: no second set of overlays";
}

TEST(SingleInstance, TheRunningCopyOpensTheMenuOnItsHomeWindow) {
  FakePlatform fake;
  // Index 1 makes the monitor at 0,0 the primary. The activation has to reach "main" although the
  // other monitor comes first in the list.
  fake.set_monitors({mon(1920, 0), mon(0, 0)}, 1);  // the primary listed second
  std::vector<FakePlatform::Emitted> opened;
  // Asking for get_window_config first makes "main" count as a page that listens. Without it the
  // menu request would be kept for the page's start and no ui-open-menu event would be sent.
  fake.set_script([&](FakePlatform& f) {
    (void)f.hooks().command("main", page_message("get_window_config"));
    f.clear_log();
    // A failed ASSERT here leaves only the lambda, before request_exit is called. The run then
    // ends through the fake loop's timeout instead of hanging.
    ASSERT_TRUE(f.instance_activation());
    f.instance_activation()();
    opened = f.emitted("ui-open-menu");
    f.request_exit(0);
  });
  EXPECT_EQ(run_host(fake, icon_only_assets()), 0);
  EXPECT_EQ(opened, (std::vector<FakePlatform::Emitted>{{"main", "ui-open-menu", "null"}}));
}

TEST(SingleInstance, WithoutASessionBusTheProgramRunsAsUsual) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0)});
  fake.set_instance_claim(InstanceClaim::NoSessionBus);
  fake.set_script([](FakePlatform& f) { f.request_exit(0); });
  EXPECT_EQ(run_host(fake, icon_only_assets()), 0);
  EXPECT_TRUE(fake.config());
}

// Only the centre point decides. The centre of "main" is 960,540 and that of "overlay-1" is
// 2560,512. The 800x600 window ends before x 960 and so covers nothing, while the window from 1919
// to 3201 holds 2560 but not 960, so its extra pixel on the first monitor does not count.
TEST(StepAside, AMonitorCountsWhenItsCentreIsUnderTheWindow) {
  const std::vector<OverlayInfo> overlays = {{"main", 0, 0, 1920, 1080, 1, true},
                                             {"overlay-1", 1920, 0, 1280, 1024, 1, false}};
  using Set = std::set<std::string, std::less<>>;
  const std::pair<DesktopRect, Set> cases[] = {
      {{1920, 0, 1280, 1024}, {"overlay-1"}},
      {{0, 0, 1920, 1080}, {"main"}},
      {{0, 0, 3200, 1080}, {"main", "overlay-1"}},  // spread over both monitors
      {{0, 0, 800, 600}, {}},                       // a big window, not a whole monitor
      {{1919, 0, 1282, 1024}, {"overlay-1"}},       // a frame's pixel over the seam
  };
  for (const auto& [window, want] : cases) {
    EXPECT_EQ(covered_overlays(overlays, window), want) << window.x << "," << window.width;
  }
}

// The windows are listed from the bottom of the stack to the top. That is why {video, big} gives
// an empty set and {big, video} does not: only a window later in the list can hide an earlier one.
TEST(StepAside, AFullScreenWindowCountsWhereverItShowsUntilMostlyHidden) {
  const std::vector<OverlayInfo> overlays = {{"main", 0, 0, 1920, 1080, 1, true},
                                             {"overlay-1", 1920, 0, 1280, 1024, 1, false}};
  using Set = LabelSet;
  const DesktopWindow video{{1920, 0, 1280, 1024}, true};
  const DesktopWindow editor{{100, 100, 800, 600}, false};   // on the first monitor
  // Hides 600 of the monitor's 1024 rows, about 59 percent, which is enough to count the video
  // below it as covered.
  const DesktopWindow big{{1920, 0, 1280, 600}, false};      // over more than half of the second
  // 400x300 is about 9 percent of the 1280x1024 monitor, so a video under it still counts as
  // showing.
  const DesktopWindow dialog{{2300, 300, 400, 300}, false};  // a small one in the middle
  const DesktopWindow full_first{{0, 0, 1920, 1080}, true};
  // The last case has the exact size of the second monitor but no full-screen flag. Size alone
  // does not make an overlay step aside here.
  const std::pair<std::vector<DesktopWindow>, Set> cases[] = {
      {{}, {}},
      {{video}, {"overlay-1"}},
      {{video, editor}, {"overlay-1"}},  // the user works on the other monitor: still there
      {{editor, video}, {"overlay-1"}},
      {{video, dialog}, {"overlay-1"}},
      {{video, big}, {}},  // covered
      {{big, video}, {"overlay-1"}},
      {{video, full_first}, {"main", "overlay-1"}},
      {{{{1920, 0, 1280, 1024}, false}}, {}},  // left full-screen
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(overlays_to_step_aside(overlays, cases[i].first), cases[i].second) << "case " << i;
  }
}

// Starts with two monitors and both pages listening, and connects the fake's window reports to
// on_fullscreen_change. A test then only calls report_windows with the whole new stack and checks
// windows and events straight afterwards.
class StepAsideTest : public HostTest {
 protected:
  void SetUp() override {
    layout({mon(0, 0), mon(1920, 0, 1280, 1024)});
    // Both pages have started and listen.
    host.state.listening.set({"main", "overlay-1"});
    // Has to come after layout, so that the overlays exist before the first report arrives. The
    // callback uses the fixture's host and is not meant to outlive it.
    ASSERT_TRUE(fake.watch_fullscreen([this](auto w) { on_fullscreen_change(host, std::move(w)); }).ok);
  }
  // The label must name an existing window, because window() gives an empty optional for an
  // unknown one.
  bool shown(const std::string& label) { return fake.window(label)->shown; }
  // The same rectangle as the second monitor in SetUp, so a window of this size holds the centre
  // of "overlay-1" and not that of "main".
  static constexpr DesktopRect kSecond{1920, 0, 1280, 1024};
  static constexpr DesktopRect kFirst{0, 0, 1920, 1080};
};

TEST_F(StepAsideTest, AFullScreenWindowHidesItsMonitorsOverlayAndPausesBothGames) {
  // Starts from an overlay that takes the mouse, so that the check for ignore_mouse below shows
  // that stepping aside itself turned click-through back on.
  fake.set_ignore_mouse("overlay-1", false);  // the cursor was over a champion
  fake.report_windows({{kSecond, true}});
  EXPECT_FALSE(shown("overlay-1"));
  EXPECT_TRUE(fake.window("overlay-1")->ignore_mouse);
  EXPECT_TRUE(shown("main"));
  // "main" stays visible but is told to pause as well: the home game waits as soon as one of the
  // overlays stands aside.
  EXPECT_EQ(fake.emitted("step-aside"), (std::vector<FakePlatform::Emitted>{
                                            {"main", "step-aside", R"({"paused":true})"},
                                            {"overlay-1", "step-aside", R"({"paused":true})"},
                                        }));

  // A page that starts now (a reload, a rebuilt overlay) starts waiting.
  EXPECT_NE(call("overlay-1", "get_window_config").body.find(R"("paused":true)"), std::string::npos);
  EXPECT_NE(call("main", "get_window_config").body.find(R"("paused":true)"), std::string::npos);

  fake.clear_log();
  // The user clicks into a window on the other monitor: the video still shows.
  fake.report_windows({{kSecond, true}, {{100, 100, 800, 600}, false}});
  // The set of overlays standing aside is unchanged by this report, so no page may be told a
  // second time.
  EXPECT_TRUE(fake.emitted("step-aside").empty());
  EXPECT_FALSE(shown("overlay-1"));
}

// Each round goes full-screen again first, since the round before left the overlay visible. The
// log is cleared in between, so the events checked at the end come from the way out alone.
TEST_F(StepAsideTest, EveryWayOutBringsTheOverlayBack) {
  const std::pair<const char*, std::vector<DesktopWindow>> ways_out[] = {
      {"leaves full-screen", {{kSecond, false}}},
      {"minimised or closed", {}},
      {"covered", {{kSecond, true}, {{1920, 0, 1280, 1000}, false}}},
  };
  for (const auto& [how, windows] : ways_out) {
    fake.report_windows({{kSecond, true}});
    ASSERT_FALSE(shown("overlay-1")) << how;
    fake.clear_log();
    fake.report_windows(windows);
    EXPECT_TRUE(shown("overlay-1")) << how;
    // A running game is shown by the missing "paused" key, not by a value of false, so the search
    // is for the bare word.
    EXPECT_EQ(call("overlay-1", "get_window_config").body.find("paused"), std::string::npos) << how;
    EXPECT_TRUE(fake.window("overlay-1")->ignore_mouse)
        << how << ": click-through until the watch loop looks";
    EXPECT_EQ(fake.emitted("step-aside"), (std::vector<FakePlatform::Emitted>{
                                              {"main", "step-aside", R"({"paused":false})"},
                                              {"overlay-1", "step-aside", R"({"paused":false})"},
                                          }))
        << how;
  }
}

// The pause is not symmetric: a satellite stepping aside pauses itself and the home game, while
// the home window stepping aside pauses only itself and leaves the satellite running.
TEST_F(StepAsideTest, OnTheHomeMonitorOnlyTheHomeWindowGoes) {
  fake.report_windows({{kFirst, true}});
  EXPECT_FALSE(shown("main"));
  EXPECT_TRUE(shown("overlay-1"));
  EXPECT_EQ(fake.emitted("step-aside"),
            (std::vector<FakePlatform::Emitted>{{"main", "step-aside", R"({"paused":true})"}}));
  fake.clear_log();
  // Moving to the other monitor keeps the home game paused and pauses the satellite's.
  fake.report_windows({{kSecond, true}});
  EXPECT_TRUE(shown("main"));
  EXPECT_FALSE(shown("overlay-1"));
  // "main" was already paused and remains so because "overlay-1" now stands aside. Its state does
  // not change, so the satellite's event is the only one.
  EXPECT_EQ(fake.emitted("step-aside"),
            (std::vector<FakePlatform::Emitted>{{"overlay-1", "step-aside", R"({"paused":true})"}}));
}

TEST_F(StepAsideTest, NoChampionCrossesTowardAnOverlayThatStandsAside) {
  const char* args = R"({"dir":"right","payload":{"id":"wizard"},"entryFracY":0.5})";
  fake.report_windows({{kSecond, true}});
  fake.clear_log();
  // The refusal must leave nothing half done: no page is asked to adopt or give up the champion,
  // and the crossing state stays false.
  EXPECT_EQ(call("main", "cross_drag", args).body, "false");
  EXPECT_TRUE(fake.emitted("adopt").empty());
  EXPECT_TRUE(fake.emitted("depart").empty());
  EXPECT_FALSE(host.state.crossing.get());

  fake.report_windows({});
  // The same arguments succeed once the full-screen window is gone, which shows that the refusal
  // above came from the overlay standing aside and not from the request.
  EXPECT_EQ(call("main", "cross_drag", args).body, "true");
  EXPECT_EQ(fake.emitted("adopt").size(), 1u);
}

// No new window report arrives during the rebuilds, so the host has to apply the last known
// full-screen window to the new set of overlays by itself.
TEST_F(StepAsideTest, ARebuildKeepsANewOverlayAwayFromTheFullScreenWindow) {
  fake.report_windows({{kSecond, true}});
  // The monitors swap sides: the satellite's old place now holds a new layout.
  layout({mon(0, 0), mon(1920, 0, 1280, 1024), mon(3200, 0)});
  EXPECT_FALSE(shown("overlay-1"));
  EXPECT_TRUE(shown("overlay-2"));
  // Its monitor gone, nothing stands aside any more and the game goes on.
  fake.clear_log();
  fake.set_monitors({mon(0, 0)});
  rebuild_overlays(host);
  // The reported window still lies at x 1920, but the only overlay left has its centre at 960,540,
  // so nothing is covered any more.
  EXPECT_TRUE(host.state.stepped_aside.get().empty());
  EXPECT_EQ(fake.emitted("step-aside"),
            (std::vector<FakePlatform::Emitted>{{"main", "step-aside", R"({"paused":false})"}}));
}

// --- starting at login ---

TEST(ExecArgument, AnyPathReachesTheProgramAsItself) {
  // Two layers of escaping add up. Quoting puts a backslash before a quote, a dollar sign, a
  // backtick or a backslash, and the desktop file's own string rules then double each of those
  // backslashes. One backslash in a path thus becomes four, and $ becomes two backslashes and $. A
  // percent sign is doubled because a single one starts a field code.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/brindlow", R"("/usr/bin/brindlow")"},
      {"/home/a b/brindlow", R"("/home/a b/brindlow")"},
      {R"(/x/"q"/b)", R"("/x/\\"q\\"/b")"},
      {"/x/$HOME/`id`/b", R"("/x/\\$HOME/\\`id\\`/b")"},
      {R"(/x/back\slash)", R"("/x/back\\\\slash")"},
      {"/x/100%/b", R"("/x/100%%/b")"},
      {"/x/line\nbreak", R"("/x/line\nbreak")"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(exec_argument(path), want) << path;
}

TEST(EntryStartsProgram, TheAutostartSwitchesOffAreHonoured) {
  // Spaces around the equals sign are allowed, and only keys in the [Desktop Entry] group count:
  // the last case has Hidden=true under an action and still starts the program.
  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nExec=x\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(entry_starts_program(text), want) << text;
}

class AutostartTest : public HostTest {
 protected:
  // Sets the configuration folder and the path of the running program. The space in that path
  // makes the tests see whether the Exec line is quoted.
  void SetUp() override { fake.set_user_files("/home/u/.config/", "/opt/my apps/brindlow"); }
  static constexpr char kEntry[] = "/home/u/.config/autostart/brindlow.desktop";
};

TEST_F(AutostartTest, TheBridgeWritesReadsAndRemovesTheEntry) {
  EXPECT_EQ(call("main", "get_autostart").body, "false");
  EXPECT_EQ(call("main", "set_autostart", R"({"enabled":true})").body, "true");
  const std::string entry = fake.files().at(kEntry);
  // The line breaks in the search text tie the match to one whole Exec line, not to a part of a
  // longer one.
  EXPECT_NE(entry.find("\nExec=\"/opt/my apps/brindlow\"\n"), std::string::npos) << entry;
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n")) << entry;
  EXPECT_EQ(call("overlay-1", "get_autostart").body, "true");

  EXPECT_EQ(call("main", "set_autostart", R"({"enabled":false})").body, "false");
  EXPECT_TRUE(fake.files().empty());
  // Switching off is repeatable: with no entry to remove, the reply is still the resulting state
  // and not an error.
  EXPECT_EQ(call("main", "set_autostart", R"({"enabled":false})").body, "false") << "already off";
}

TEST_F(AutostartTest, AnEntryThatCouldNotBeWrittenIsAFailureNotTheOldState) {
  const std::string old_entry = "[Desktop Entry]\nExec=/old/brindlow\n";
  fake.put_file(kEntry, old_entry);
  EXPECT_EQ(call("main", "get_autostart").body, "true");
  fake.fail_writes(true);
  CommandReply r = call("main", "set_autostart", R"({"enabled":true})");
  EXPECT_FALSE(r.ok) << "the old entry still starts something, but not what was asked";
  EXPECT_NE(r.body.find("could not write"), std::string::npos) << r.body;
  // The failed write must also leave the previous entry as it was, neither emptied nor removed.
  EXPECT_EQ(fake.files().at(kEntry), old_entry);
  fake.fail_writes(false);
  EXPECT_EQ(call("main", "set_autostart", R"({"enabled":true})").body, "true");

  // An entry exists at this point, written just above. Both calls must still fail, since without
  // the program's path or the configuration folder the requested entry cannot be made.
  fake.set_user_files("/home/u/.config/", "");  // the running program's path is gone
  EXPECT_FALSE(call("main", "set_autostart", R"({"enabled":true})").ok);
  fake.set_user_files("", "/opt/brindlow");  // no configuration folder known
  EXPECT_FALSE(call("main", "set_autostart", R"({"enabled":true})").ok);
}

TEST(AutostartCommand, TheInstalledProgramByNameABuildByItsPath) {
  // Both folder and file name decide: brindlow-old lies in /usr/games but is still written as a
  // quoted path, as is a build in a home folder.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/games/brindlow", "brindlow"},
      {"/usr/bin/brindlow", "brindlow"},
      {"/home/u/src/brindlow/build/brindlow", "\"/home/u/src/brindlow/build/brindlow\""},
      {"/usr/games/brindlow-old", "\"/usr/games/brindlow-old\""},
  };
  for (const auto& [exe, want] : cases) EXPECT_EQ(autostart_command(exe), want) << exe;
  EXPECT_NE(autostart_entry("/usr/games/brindlow").find("\nExec=brindlow\n"), std::string::npos);
}

TEST_F(AutostartTest, OnlyABooleanIsAccepted) {
  // Covers a missing key, a string and a number. The 1 shows that numbers are not taken for a
  // boolean, and the error has to name the key.
  for (const char* args : {"{}", R"({"enabled":"yes"})", R"({"enabled":1})"}) {
    CommandReply r = call("main", "set_autostart", args);
    EXPECT_FALSE(r.ok) << args;
    EXPECT_NE(r.body.find("enabled"), std::string::npos) << r.body;
  }
  EXPECT_TRUE(fake.files().empty());
}

using FocusTest = HostTest;

TEST_F(FocusTest, ReleasingTheFocusIsAskedOfTheShell) {
  EXPECT_EQ(call("main", "release_focus").body, "null");
  EXPECT_EQ(fake.focus_releases(), 1);
}

TEST_F(FocusTest, EachWindowSaysWhenItWantsTheKeyboard) {
  layout({mon(0, 0), mon(1920, 0)});
  EXPECT_EQ(call("main", "set_keyboard", R"({"wanted":true})").body, "true");
  EXPECT_EQ(call("overlay-1", "set_keyboard", R"({"wanted":true})").body, "true");
  EXPECT_EQ(call("main", "set_keyboard", R"({"wanted":false})").body, "true");
  // The wishes are kept per window: "main" giving up the keyboard leaves that of "overlay-1" in
  // place. The replies above are "true" for both values, so they confirm the call and not the
  // wish.
  EXPECT_EQ(fake.keyboard_wanted(), std::set<std::string>{"overlay-1"});
  for (const char* args : {"{}", R"({"wanted":"yes"})", R"({"wanted":1})"}) {
    CommandReply r = call("overlay-1", "set_keyboard", args);
    EXPECT_FALSE(r.ok) << args;
    EXPECT_NE(r.body.find("wanted"), std::string::npos) << r.body;
  }
  // The three refused requests must not have cleared or changed the wish that "overlay-1" made
  // earlier.
  EXPECT_EQ(fake.keyboard_wanted(), std::set<std::string>{"overlay-1"});
}

}  // namespace
}  // namespace brindlow::testing
