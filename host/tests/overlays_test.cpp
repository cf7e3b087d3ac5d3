/*
 * These tests check how the monitor list becomes a set of overlay windows and how the two are kept
 * in step. A rebuild labels the monitors, creates, moves or retires windows, updates the shared
 * list and home label, and tells the pages to reconfigure. Delayed tasks then close retired
 * satellites and recheck window positions, while the watch loop looks for changes at intervals.
 * Posted and delayed work waits in the fake until a test lets it run, so the state between a
 * decision and its effect can be examined.
 */
#include "host/overlays.h"

#include "host/tests/host_fixture.h"
#include "host/watch_loop.h"

namespace brindlow::testing {
namespace {

// Scale and the home flag stay fixed, as the neighbour cases vary just labels and geometry.
OverlayInfo entry(std::string label, double x, double y, double w = 1920, double h = 1080) {
  return {std::move(label), x, y, w, h, 1.0, false};
}

struct NeighborCase {
  const char* name;
  std::vector<OverlayInfo> list;
  // Index into list of the overlay whose neighbours are looked up.
  std::size_t subject;
  Neighbors want;
};

TEST(FindNeighbors, SideBySideRule) {
  using N = Neighbors;
  // A neighbour must share some height with the subject and lie beside it, with 2 units of overlap
  // allowed. Main ends at x = 1920, so a window at 1918 still counts and one at 1917 does not.
  // Gaps are fine and the nearest wins: 2500 is 580 away, 5000 is 3080 away. A window starting at
  // y = 1080 shares no height with main, which ends there.
  const NeighborCase cases[] = {
      {"side by side, left", {entry("main", 0, 0), entry("overlay-1", 1920, 0)}, 0, N{{}, "overlay-1"}},
      {"side by side, right", {entry("main", 0, 0), entry("overlay-1", 1920, 0)}, 1, N{"main", {}}},
      {"stacked", {entry("main", 0, 0), entry("overlay-1", 0, 1080)}, 0, N{}},
      {"within slack", {entry("main", 0, 0), entry("overlay-1", 1918, 300)}, 0, N{{}, "overlay-1"}},
      {"within slack, seen from it", {entry("main", 0, 0), entry("overlay-1", 1918, 300)}, 1, N{"main", {}}},
      {"past slack", {entry("main", 0, 0), entry("overlay-1", 1917, 300)}, 0, N{}},
      {"past slack, seen from it", {entry("main", 0, 0), entry("overlay-1", 1917, 300)}, 1, N{}},
      {"three in a row, middle",
       {entry("overlay-0", -1920, 0), entry("main", 0, 0), entry("overlay-2", 1920, 0)},
       1,
       N{"overlay-0", "overlay-2"}},
      {"three in a row, outer",
       {entry("overlay-0", -1920, 0), entry("main", 0, 0), entry("overlay-2", 1920, 0)},
       0,
       N{{}, "main"}},
      {"nearest across a gap",
       {entry("main", 0, 0), entry("overlay-1", 5000, 0), entry("overlay-2", 2500, 0)},
       0,
       N{{}, "overlay-2"}},
      {"equal distance: first listed",
       {entry("main", 0, 0), entry("overlay-1", 1920, 0, 800, 500), entry("overlay-2", 1920, 500, 800, 500)},
       0,
       N{{}, "overlay-1"}},
      {"touching corners only", {entry("main", 0, 0), entry("overlay-1", 1920, 1080)}, 0, N{}},
  };
  for (const NeighborCase& c : cases) {
    EXPECT_EQ(find_neighbors(c.list, c.list[c.subject]), c.want) << c.name;
  }
}

class Rebuild : public HostTest {};

TEST_F(Rebuild, LabelsFollowListPositionWithThePrimaryAsMain) {
  // The primary is at index 1, so it takes the name main and the label overlay-1 is skipped. The
  // others keep their index as their number.
  fake.set_monitors({mon(-1920, 0), mon(0, 0, 2560, 1440, 1.5), mon(2560, 0)}, 1);
  rebuild_overlays(host);
  // Positions and sizes are the monitor's own numbers, not divided by the scale: the 2560 wide
  // monitor at 1.5 stays 2560.
  const std::vector<OverlayInfo> want = {
      {"overlay-0", -1920, 0, 1920, 1080, 1, false},
      {"main", 0, 0, 2560, 1440, 1.5, true},
      {"overlay-2", 2560, 0, 1920, 1080, 1, false},
  };
  EXPECT_EQ(host.state.overlays.get(), want);
  EXPECT_EQ(host.state.home_label.get(), "main");
  for (const OverlayInfo& o : want) {
    auto w = fake.window(o.label);
    ASSERT_TRUE(w) << o.label;
    EXPECT_EQ(w->x, o.x);
    EXPECT_EQ(w->width, o.width);
    EXPECT_EQ(w->height, o.height);
    EXPECT_TRUE(w->always_on_top && w->all_workspaces && w->ignore_mouse) << o.label;
  }
  auto sat = fake.window("overlay-0")->options;
  EXPECT_EQ(sat.page, "index.html");
  EXPECT_EQ(sat.title, "Brindlow");
  EXPECT_TRUE(sat.transparent && !sat.decorations && !sat.shadow && sat.always_on_top && sat.skip_taskbar);
  EXPECT_TRUE(!sat.resizable && !sat.minimizable && !sat.maximizable && sat.closable && sat.visible);
  // The window is created without a size; the size checked above comes from placing it on its
  // monitor afterwards.
  EXPECT_FALSE(sat.width || sat.height);
  // `reconfigure` to everyone, last.
  ASSERT_FALSE(fake.emitted().empty());
  EXPECT_EQ(fake.emitted().back(), (FakePlatform::Emitted{"*", "reconfigure", "null"}));
  EXPECT_EQ(host.overlay_generation.load(), 1u);
}

TEST_F(Rebuild, StaleSatellitesAreRecalledThenClosed) {
  layout({mon(0, 0), mon(1920, 0), mon(3840, 0)});
  // It is missing from the overlay list just like a stale satellite, so this proves that retiring
  // looks at more than absence from the list.
  fake.add_window("settings");  // not ours to retire
  fake.set_monitors({mon(0, 0)});
  rebuild_overlays(host);
  const std::vector<FakePlatform::Emitted> want = {
      {"overlay-1", "recall", "null"},
      {"overlay-2", "recall", "null"},
      {"*", "reconfigure", "null"},
  };
  EXPECT_EQ(fake.emitted(), want);
  // The home page starting now must not count on a retired satellite.
  EXPECT_EQ(call("main", "get_window_config").body.find("overlay-"), std::string::npos);
  // Their pages get a moment to send their champions home.
  EXPECT_TRUE(fake.destroyed().empty());
  const uint32_t settling = kSettleGap.count();
  // One delayed close for each of the two retired windows, then one check that the remaining
  // overlays stayed in place.
  EXPECT_EQ(fake.delayed_tasks(), (std::vector<uint32_t>{kRetireGraceMs, kRetireGraceMs, settling}));
  fake.let_time_pass();
  fake.run_posted();
  EXPECT_EQ(fake.destroyed(), (std::vector<std::string>{"overlay-1", "overlay-2"}));
  EXPECT_TRUE(fake.has_window("settings"));
  EXPECT_FALSE(fake.exit_code());  // destroying is not a close request
  EXPECT_EQ(host.state.overlays.get().size(), 1u);
}

TEST_F(Rebuild, ExistingSatelliteIsReusedAndMoved) {
  layout({mon(0, 0), mon(1920, 0)});
  // The second monitor is now left of main and smaller, but it is still at index 1, so the same
  // window serves it.
  fake.set_monitors({mon(0, 0), mon(-1280, 0, 1280, 1024)});
  rebuild_overlays(host);
  EXPECT_TRUE(fake.destroyed().empty());
  EXPECT_EQ(fake.window("overlay-1")->x, -1280);
  // The overlay spans -1280 to 0 and so touches main's left side, which turns main's neighbour
  // from right to left.
  EXPECT_EQ(
      call("main", "get_window_config").body,
      R"({"label":"main","isHome":true,"neighbors":{"left":"overlay-1","right":null},"satellites":["overlay-1"],"softwareGL":false,"hotkey":"grab"})");
}

TEST_F(Rebuild, WithoutMainNothingHappens) {
  // The fixture's fake already has a main window, so this test needs a platform without one.
  FakePlatform bare;
  Host h(bare);
  bare.set_monitors({mon(0, 0), mon(1920, 0)});
  rebuild_overlays(h);
  EXPECT_TRUE(h.state.overlays.get().empty());
  EXPECT_EQ(h.state.home_label.get(), "main");
  EXPECT_TRUE(bare.emitted().empty());
  EXPECT_TRUE(bare.window_labels().empty());
}

TEST_F(Rebuild, NoMonitorsFallsBackToAUnitEntry) {
  fake.set_monitors({}, std::nullopt);
  fake.set_current_monitor(mon(100, 50, 1280, 720));
  rebuild_overlays(host);
  // The list gets a 1 by 1 placeholder so that there is still a home, while the window itself
  // covers the current monitor, as checked next.
  EXPECT_EQ(host.state.overlays.get(), (std::vector<OverlayInfo>{{"main", 0, 0, 1, 1, 1, true}}));
  auto w = fake.window("main");
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(w->width, 1280u);
  EXPECT_TRUE(w->ignore_mouse && w->always_on_top);

  // A failed query is handled like an empty list: the result is again a single entry.
  fake.fail_monitor_list(true);
  rebuild_overlays(host);
  EXPECT_EQ(host.state.overlays.get().size(), 1u);
}

TEST_F(Rebuild, UnmatchedOrMissingPrimaryMakesTheFirstEntryHome) {
  // With no primary reported, the first monitor is treated as the primary and gets the name main.
  fake.set_monitors({mon(0, 0), mon(1920, 0)}, std::nullopt);
  rebuild_overlays(host);
  EXPECT_EQ(host.state.overlays.get()[0], (OverlayInfo{"main", 0, 0, 1920, 1080, 1, true}));

  // A primary that matches no listed monitor: every entry is a satellite
  // until the first one is made home.
  fake.set_primary_monitor(mon(5000, 0));
  rebuild_overlays(host);
  auto list = host.state.overlays.get();
  ASSERT_EQ(list.size(), 2u);
  // Labels are given out before home is chosen, so the first entry becomes home under its
  // satellite label. Code that looks for home must use home_label and not assume "main".
  EXPECT_EQ(list[0], (OverlayInfo{"overlay-0", 0, 0, 1920, 1080, 1, true}));
  EXPECT_FALSE(list[1].is_home);
  EXPECT_EQ(host.state.home_label.get(), "overlay-0");
}

TEST_F(Rebuild, FailedCreationIsLoggedAndLeavesTheMonitorUncovered) {
  fake.fail_create("overlay-1", "out of windows");
  fake.set_monitors({mon(0, 0), mon(1920, 0), mon(3840, 0)});
  ::testing::internal::CaptureStderr();
  rebuild_overlays(host);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to create overlay overlay-1: out of windows\n");
  auto list = host.state.overlays.get();
  ASSERT_EQ(list.size(), 2u);
  // The third monitor keeps the number of its list position. The failed one is left out of the
  // list, so no champion can be sent to a window that isn't there.
  EXPECT_EQ(list[1].label, "overlay-2");
}

TEST(DisplaySignature, ChangesWithAnyGeometryButNotWithOrder) {
  const std::vector<Monitor> base = {mon(0, 0), mon(1920, 0, 2560, 1440, 1.25)};
  // Each monitor reads x:y:width:height:scale, joined by "|". The entries are sorted, so a mere
  // change in listing order doesn't cause a rebuild.
  EXPECT_EQ(display_signature(base), "0:0:1920:1080:1|1920:0:2560:1440:1.25");
  EXPECT_EQ(display_signature({base[1], base[0]}), display_signature(base));
  EXPECT_EQ(display_signature({}), "");
  // Each set differs in one value or lacks a monitor. The scale 1.2500001 makes sure the number
  // isn't rounded to a few digits.
  for (const std::vector<Monitor>& changed : std::vector<std::vector<Monitor>>{
           {mon(0, 0), mon(1920, 0, 2560, 1440, 1.5)},
           {mon(0, 0), mon(1920, 0, 2560, 1440, 1.2500001)},
           {mon(0, 0), mon(1921, 0, 2560, 1440, 1.25)},
           {mon(0, 0), mon(1920, 0, 2560, 1439, 1.25)},
           {mon(0, 0)},
       }) {
    EXPECT_NE(display_signature(changed), display_signature(base));
  }
}

TEST_F(Rebuild, DisplayCheckRunsEvery66thTickAgainstTheLastRebuildsLayout) {
  layout({mon(0, 0), mon(1920, 0)});
  WatchLoop loop(host);
  // Unplugged before the first check: that check still sees it.
  fake.set_monitors({mon(0, 0)});
  // run_posted returns how many tasks it ran, so 0 after 65 ticks and 1 after the next pins the
  // check to tick 66.
  for (int i = 0; i < 65; ++i) loop.tick();
  EXPECT_EQ(fake.run_posted(), 0u);
  loop.tick();
  EXPECT_EQ(fake.run_posted(), 1u);
  EXPECT_EQ(host.state.overlays.get().size(), 1u);

  fake.set_monitors({mon(0, 0), mon(1920, 0, 1920, 1080, 2.0)});
  for (int i = 0; i < 66; ++i) loop.tick();
  EXPECT_EQ(fake.run_posted(), 1u);
  // A change of scale alone, with position and size the same, is enough for a rebuild.
  EXPECT_EQ(host.state.overlays.get()[1].scale, 2.0);
  EXPECT_EQ(fake.emitted("reconfigure").size(), 2u);

  for (int i = 0; i < 66; ++i) loop.tick();
  EXPECT_EQ(fake.run_posted(), 0u);  // unchanged layout

  // Passes that stand for several periods keep the check's pace in time.
  fake.set_monitors({mon(0, 0)});
  // The counts fit a stride of 4 periods: 16 passes make 64, short of 66, and the 17th makes 68.
  for (int i = 0; i < 16; ++i) loop.tick(WatchLoop::kStillStride);
  EXPECT_EQ(fake.run_posted(), 0u);
  loop.tick(WatchLoop::kStillStride);
  EXPECT_EQ(fake.run_posted(), 1u);
}

TEST_F(Rebuild, AnOverlayTheWindowManagerMovesIsPutBackUntilItStays) {
  layout({mon(0, 0, 1280, 1024), mon(1280, 0, 1280, 1024)});
  // Plugged back within a moment: the window manager puts the new overlay
  // 102 px inside the first monitor, twice more when asked again.
  fake.set_monitors({mon(0, 0, 1280, 1024)});
  rebuild_overlays(host);
  // Set while overlay-1 is waiting to be retired, so the next rebuild reuses that window and its
  // move is the first of the three to be shifted.
  fake.wm_shifts("overlay-1", -102, 3);
  fake.set_monitors({mon(0, 0, 1280, 1024), mon(1280, 0, 1280, 1024)});
  rebuild_overlays(host);
  // Asked for 1280, the window lands at 1280 - 102 = 1178.
  EXPECT_EQ(fake.window("overlay-1")->x, 1178);
  settle();
  EXPECT_EQ(fake.window("overlay-1")->x, 1280);
  // The shift hits the rebuild's move and the first two corrections; the third correction stays,
  // which makes 3 on top of the two rebuilds.
  EXPECT_EQ(fake.moves("overlay-1"), 1 + 1 + 3) << "both rebuilds, then until it stayed";
  EXPECT_TRUE(overlays_in_place(host));

  // A window manager that never gives in is not fought for long.
  fake.wm_shifts("overlay-1", -102, 1 << 20);
  rebuild_overlays(host);
  // Read after the rebuild, so that its own move is not counted among the corrections.
  const int before = fake.moves("overlay-1");
  settle();
  EXPECT_EQ(fake.moves("overlay-1") - before, kSettleChecks);
  // Nothing is left waiting, so the chain of checks has ended and won't go on rescheduling itself.
  EXPECT_EQ(fake.pending_delayed(), 0u);
}

TEST_F(Rebuild, ALayoutThatChangesWhileSettlingIsReadAgain) {
  layout({mon(0, 0), mon(1920, 0)});
  fake.set_monitors({mon(0, 0)});
  rebuild_overlays(host);
  // Back with another size right after, long before the next display check.
  fake.set_monitors({mon(0, 0), mon(1920, 0, 1280, 1024)});
  // The settling check reads the monitors again and finds a different layout, which leads to a new
  // rebuild without help from the watch loop.
  settle();
  ASSERT_EQ(host.state.overlays.get().size(), 2u);
  EXPECT_EQ(host.state.overlays.get()[1].width, 1280);
  EXPECT_EQ(fake.window("overlay-1")->width, 1280u);
}

TEST_F(Rebuild, TheDisplayCheckPutsBackAnOverlayMovedWithoutALayoutChange) {
  layout({mon(0, 0), mon(1920, 0)});
  WatchLoop loop(host);
  // Gone and back between two checks: the layout reads the same.
  fake.wm_move("overlay-1", 1818, 0);
  for (int i = 0; i < 66; ++i) loop.tick();
  // The layout signature is unchanged, so this one task comes from comparing the windows' real
  // positions with the list.
  EXPECT_EQ(fake.run_posted(), 1u);
  EXPECT_EQ(fake.window("overlay-1")->x, 1920);
  EXPECT_EQ(fake.emitted("reconfigure").size(), 0u) << "nothing to rebuild";
  for (int i = 0; i < 66; ++i) loop.tick();
  // Once the overlay is back in place the check posts nothing more.
  EXPECT_EQ(fake.run_posted(), 0u);
}

TEST_F(Rebuild, UnpluggingTheSecondMonitorRetiresItsSatellite) {
  layout({mon(0, 0), mon(1920, 0)});
  WatchLoop loop(host);
  for (int i = 0; i < 66; ++i) loop.tick();
  fake.set_monitors({mon(0, 0)});
  for (int i = 0; i < 66; ++i) loop.tick();
  // Cleared after the check has posted its task but before that task runs, so the events below
  // come from the rebuild alone.
  fake.clear_log();
  fake.run_posted();
  EXPECT_EQ(fake.emitted("recall"), (std::vector<FakePlatform::Emitted>{{"overlay-1", "recall", "null"}}));
  EXPECT_EQ(fake.emitted("reconfigure").size(), 1u);
  fake.let_time_pass();
  fake.run_posted();
  EXPECT_EQ(fake.destroyed(), (std::vector<std::string>{"overlay-1"}));
  EXPECT_FALSE(fake.exit_code());
}

TEST_F(Rebuild, ASatelliteWhoseMonitorReturnsWithinTheGraceIsKept) {
  layout({mon(0, 0), mon(1920, 0)});
  fake.set_monitors({mon(0, 0)});
  rebuild_overlays(host);
  fake.set_monitors({mon(0, 0), mon(1920, 0)});
  // The first rebuild already scheduled the close. The delayed task must look at the list again
  // when it runs, or it would destroy a window that is back in use.
  rebuild_overlays(host);
  fake.let_time_pass();
  fake.run_posted();
  EXPECT_TRUE(fake.destroyed().empty());
  EXPECT_TRUE(fake.has_window("overlay-1"));
}

TEST_F(Rebuild, WithoutALoopToWaitOnAStaleSatelliteCloses) {
  layout({mon(0, 0), mon(1920, 0)});
  fake.set_monitors({mon(0, 0)});
  // With posting refused, no later task could close the window, so the rebuild has to do it
  // itself.
  fake.fail_post(true);
  rebuild_overlays(host);
  EXPECT_EQ(fake.emitted("recall").size(), 1u);
  // Destroyed without any time passing: the recall was still sent, but the grace period is
  // skipped.
  EXPECT_EQ(fake.destroyed(), (std::vector<std::string>{"overlay-1"}));
}

}  // namespace
}  // namespace brindlow::testing
