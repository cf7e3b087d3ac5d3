/*
 * Checks the watch loop against a fake platform. Most tests set the cursor, the buttons or the
 * reported regions, call tick by hand, and read back what the fake logged: cursor messages per
 * page and switches of a window's ignore-mouse flag. The log grows until clear_log, so an expected
 * list covers everything since the last clear. Two short tests at the top cover the slot store and
 * hit_test alone, and the last one runs the loop on its own thread.
 */
#include "host/watch_loop.h"

#include <algorithm>
#include <functional>
#include <thread>

#include "host/handoff.h"
#include "host/latest_per_key.h"
#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

using Switch = FakePlatform::IgnoreSwitch;

// How the shell coalesces the cursor feed when its loop falls behind.
TEST(LatestPerKey, ANewerValueReplacesTheOneStillWaiting) {
  LatestPerKey<std::string> slots;
  EXPECT_TRUE(slots.put("main/cursor", "a"));  // the caller schedules one delivery
  EXPECT_FALSE(slots.put("main/cursor", "b"));
  EXPECT_TRUE(slots.put("overlay-1/cursor", "c"));  // every window has its own slot
  EXPECT_EQ(slots.take("main/cursor"), "b");
  EXPECT_EQ(slots.take("main/cursor"), std::nullopt);
  EXPECT_TRUE(slots.put("main/cursor", "d"));  // delivered: the next one schedules again
  EXPECT_EQ(slots.take("overlay-1/cursor"), "c");
}

TEST(HitTest, EdgesAreInclusive) {
  // A rect is x, y, width, height, so this one ends at 150, 120, and hit_test counts both far
  // edges as inside.
  const std::vector<HitRect> r = {{100, 100, 50, 20}};
  const std::tuple<double, double, bool> cases[] = {
      {100, 100, true},    {150, 120, true},   {150, 100, true},     {125, 110, true},
      {150.5, 110, false}, {99.9, 110, false}, {125, 120.01, false},
  };
  for (const auto& [x, y, hit] : cases) EXPECT_EQ(hit_test(r, x, y), hit) << x << "," << y;
  EXPECT_FALSE(hit_test({}, 0, 0));
}

class Watch : public HostTest {
 protected:
  void SetUp() override {
    layout({mon(0, 0), mon(1920, 0, 1920, 1080, 1.5)});
    // Both pages have started and listen.
    host.state.listening.set({"main", "overlay-1"});
  }

  // The last cursor payload each label got.
  std::map<std::string, std::string> cursor_feed() const {
    std::map<std::string, std::string> out;
    // Later entries overwrite earlier ones. A label that got nothing is absent, and reading it
    // with [] gives an empty string.
    for (const auto& e : fake.emitted("cursor")) out[e.target] = e.payload;
    return out;
  }

  // A new loop for each test starts with empty caches, and a window missing from the pass-through
  // cache counts as click-through.
  WatchLoop loop{host};
};

TEST_F(Watch, CursorFeedHalfOpenMonitorsAndScale) {
  const std::tuple<double, double, const char*, const char*> cases[] = {
      // The first column right of main's edge belongs to the next monitor.
      {1920, 10, R"([-100000.0,-100000.0,"main"])", R"([0.0,6.666666666666667,"overlay-1"])"},
      {1919, 10, R"([1919.0,10.0,"main"])", R"([-100000.0,-100000.0,"overlay-1"])"},
      // 300 physical px into a 1.5 monitor is 200 CSS px.
      {2220, 1079, R"([-100000.0,-100000.0,"main"])", R"([200.0,719.3333333333334,"overlay-1"])"},
      {0, 1080, R"([-100000.0,-100000.0,"main"])", R"([-100000.0,-100000.0,"overlay-1"])"},
  };
  for (const auto& [x, y, main_payload, sat_payload] : cases) {
    fake.set_cursor(x, y);
    loop.tick();
    // The log is not cleared between rows. In the last row main's off-window mark is unchanged and
    // not sent again, so the map still finds the one from the row before.
    auto feed = cursor_feed();
    EXPECT_EQ(feed["main"], main_payload) << x << "," << y;
    EXPECT_EQ(feed["overlay-1"], sat_payload) << x << "," << y;
  }
}

TEST_F(Watch, APageHearsTheCursorOnlyWhenItChangesForThatPage) {
  using E = FakePlatform::Emitted;
  const E main_at{"main", "cursor", R"([101.0,50.0,"main"])"};
  const E side_off{"overlay-1", "cursor", R"([-100000.0,-100000.0,"overlay-1"])"};
  fake.set_cursor(100, 50);
  loop.tick();
  EXPECT_EQ(fake.emitted("cursor").size(), 2u);
  fake.clear_log();
  loop.tick();
  loop.tick();
  EXPECT_TRUE(fake.emitted("cursor").empty()) << "nothing moved";
  // A move over main: the satellite keeps the one off-window mark it has.
  fake.set_cursor(101, 50);
  loop.tick();
  loop.tick();
  EXPECT_EQ(fake.emitted("cursor"), std::vector<E>{main_at});

  // A page that starts again asks its role, and hears the cursor again.
  fake.clear_log();
  call("overlay-1", "get_window_config");
  // Each tick resends the unchanged mark until the page's count runs out. Five ticks are enough
  // only while kFreshPageTicks is at most five; a larger constant needs more ticks here.
  for (int i = 0; i < 5; ++i) loop.tick();
  EXPECT_EQ(fake.emitted("cursor"), std::vector<E>(WatchLoop::kFreshPageTicks, side_off));

  // After a rebuild every page hears it once.
  rebuild_overlays(host);
  fake.clear_log();
  // The rebuild changed the overlay generation, so this tick forgets what it had sent and both
  // pages get a message. The next tick finds the payloads unchanged and adds none.
  loop.tick();
  loop.tick();
  EXPECT_EQ(fake.emitted("cursor"), (std::vector<E>{{"main", "cursor", R"([101.0,50.0,"main"])"}, side_off}));
}

TEST_F(Watch, AStillCursorLengthensTheWaitUntilSomethingHappens) {
  const auto settle = [&] {
    // One tick more than the limit leaves room for a busy tick in front. The count stops at
    // kTicksBeforeStill, so an extra quiet tick does no harm.
    for (int i = 0; i <= WatchLoop::kTicksBeforeStill; ++i) loop.tick();
  };
  fake.set_cursor(100, 50);
  // The first tick has no earlier reading and sets the count to 0; the rest bring it to
  // kTicksBeforeStill - 1, one short of still.
  for (int i = 0; i < WatchLoop::kTicksBeforeStill; ++i) loop.tick();
  EXPECT_FALSE(loop.still()) << "the first reading counts as a move";
  loop.tick();
  EXPECT_TRUE(loop.still());

  fake.set_cursor(101, 50);
  loop.tick();
  EXPECT_FALSE(loop.still()) << "a move";

  settle();
  call("overlay-1", "get_window_config");
  loop.tick();
  EXPECT_FALSE(loop.still()) << "a page that starts";

  settle();
  host.state.crossing.set(true);
  fake.set_buttons_down(true);
  loop.tick();
  EXPECT_FALSE(loop.still()) << "a crossing";
}

TEST_F(Watch, TheWindowsOwnScaleFactorWins) {
  fake.set_window_scale("overlay-1", 3.0);
  // 300 physical px at the window's own 3.0 is 100 CSS px; the layout's 1.5 would give 200.
  fake.set_cursor(1920 + 300, 0);
  loop.tick();
  EXPECT_EQ(cursor_feed()["overlay-1"], R"([100.0,0.0,"overlay-1"])");
}

TEST_F(Watch, SwitchesOnlyOnAChangeOfState) {
  call("overlay-1", "update_hit_regions", R"({"regions":[[100,100,50,20]]})");
  fake.set_cursor(1920 + 150 * 1.5, 120 * 1.5);  // on the corner
  loop.tick();
  loop.tick();
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"overlay-1", false}}));
  // 226.5 physical px into the window is 151 CSS px, one past the region's right edge at 150.
  fake.set_cursor(1920 + 151 * 1.5, 120 * 1.5);
  loop.tick();
  loop.tick();
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"overlay-1", false}, {"overlay-1", true}}));
  // Regions reported for a window without an overlay entry change nothing.
  call("overlay-9", "update_hit_regions", R"({"regions":[[0,0,9999,9999]]})");
  // tick walks the overlay entries and looks up regions by their labels, so a label without an
  // entry is never reached.
  loop.tick();
  EXPECT_EQ(fake.ignore_switches().size(), 2u);
}

TEST_F(Watch, NoRegionsNeverCapture) {
  call("main", "update_hit_regions", R"({"regions":[]})");
  // The first two positions are over main, whose list is empty; 2000 is over overlay-1, which
  // reported nothing. Both windows already count as click-through, so no switch is sent.
  for (double x : {0.0, 500.0, 2000.0}) {
    fake.set_cursor(x, 10);
    loop.tick();
  }
  EXPECT_TRUE(fake.ignore_switches().empty());
}

TEST_F(Watch, CrossingCapturesEverywhereUntilItEnds) {
  call("main", "update_hit_regions", R"({"regions":[[0,0,10,10]]})");
  // Held down so that the count of released ticks stays at zero and only end_cross_drag ends the
  // crossing.
  fake.set_buttons_down(true);
  fake.set_cursor(3000, 500);  // over overlay-1, far from main's regions
  ASSERT_EQ(call("main", "cross_drag", R"({"dir":"right","payload":{"id":"mage"},"entryFracY":0.4})").body,
            "true");
  loop.tick();
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"main", false}, {"overlay-1", false}}));
  loop.tick();
  EXPECT_EQ(fake.ignore_switches().size(), 2u);
  call("overlay-1", "end_cross_drag");
  fake.clear_log();
  loop.tick();
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"main", true}, {"overlay-1", true}}));
}

// Wayland: the compositor sends the pointer over the input regions only, so
// hovering never widens a window; a crossing still takes every window whole.
TEST_F(Watch, WhereRegionsRouteThePointerOnlyACrossingTakesWholeWindows) {
  fake.set_routes_by_hit_regions(true);
  call("overlay-1", "update_hit_regions", R"({"regions":[[100,100,50,20],[0,0,0,5]]})");
  // CSS px times 1.5 gives physical px: 100, 100, 50, 20 becomes 150, 150, 75, 30. The region of
  // zero width is dropped.
  EXPECT_EQ(fake.window("overlay-1")->input_regions, (std::vector<PixelRect>{{150, 150, 75, 30}}));
  EXPECT_FALSE(fake.window("main")->input_regions);
  fake.set_cursor(1920 + 120 * 1.5, 110 * 1.5);  // over the region
  loop.tick();
  EXPECT_TRUE(fake.ignore_switches().empty());
  EXPECT_EQ(cursor_feed()["overlay-1"], R"([120.0,110.0,"overlay-1"])");

  fake.set_buttons_down(true);
  ASSERT_EQ(
      call("overlay-1", "cross_drag", R"({"dir":"left","payload":{"id":"mage"},"entryFracY":0.4})").body,
      "true");
  loop.tick();
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"main", false}, {"overlay-1", false}}));
  call("main", "end_cross_drag");
  loop.tick();
  // Two switches for the crossing and two back. The cursor is still over overlay-1's region, but
  // with routing on tick skips the hit test and does not capture for it.
  EXPECT_EQ(fake.ignore_switches().size(), 4u);
  EXPECT_TRUE(fake.window("main")->ignore_mouse);
  EXPECT_TRUE(fake.window("overlay-1")->ignore_mouse);
}

TEST_F(Watch, ACrossingNoPageEndsIsEndedOnceTheButtonsStayUp) {
  fake.set_buttons_down(true);
  ASSERT_TRUE(cross_drag(host, "main", "right", Json::object(), 0.5));
  for (int i = 0; i < 10; ++i) loop.tick();
  EXPECT_TRUE(host.state.crossing.get());  // still dragging

  fake.set_buttons_down(false);
  // Counting from 1 stops one tick short of the limit.
  for (int i = 1; i < WatchLoop::kReleasedTicksToEndCrossing; ++i) loop.tick();
  EXPECT_TRUE(host.state.crossing.get());  // a brief release is tolerated
  fake.set_buttons_down(true);
  // A single tick with a button down sets the released count back to zero.
  loop.tick();
  fake.set_buttons_down(false);
  for (int i = 1; i < WatchLoop::kReleasedTicksToEndCrossing; ++i) loop.tick();
  EXPECT_TRUE(host.state.crossing.get());  // the count restarts

  fake.clear_log();
  const int releases = fake.pointer_releases();
  // This tick reaches the limit. It clears its local crossing flag along with the shared one, so
  // the window pass that follows already sees no crossing.
  loop.tick();
  EXPECT_FALSE(host.state.crossing.get());
  EXPECT_EQ(fake.pointer_releases(), releases + 1) << "the neighbour's hold on the pointer ends too";
  // The same tick already hands the windows back to their regions.
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"main", true}, {"overlay-1", true}}));
}

TEST_F(Watch, RebuildResetsThePassThroughCache) {
  call("main", "update_hit_regions", R"({"regions":[[0,0,100,100]]})");
  fake.set_cursor(50, 50);
  loop.tick();
  EXPECT_FALSE(fake.window("main")->ignore_mouse);

  rebuild_overlays(host);  // sets every overlay click-through again
  EXPECT_TRUE(fake.window("main")->ignore_mouse);
  fake.clear_log();
  // The cursor has not moved. Had the loop kept its cached entry for main, it would think the
  // window was capturing already and leave it click-through.
  loop.tick();
  EXPECT_FALSE(fake.window("main")->ignore_mouse);
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"main", false}}));
}

TEST_F(Watch, FailedReadsSkipTheTickOrTheWindow) {
  call("main", "update_hit_regions", R"({"regions":[[0,0,100,100]]})");
  fake.set_cursor(50, 50);
  fake.fail_cursor(true);
  // Without a cursor reading tick returns before it looks at any window.
  loop.tick();
  EXPECT_TRUE(fake.emitted().empty());
  EXPECT_TRUE(fake.ignore_switches().empty());

  fake.fail_cursor(false);
  fake.fail_position("main", true);
  // A failed position skips main before both the feed and the capture decision; overlay-1 still
  // gets its off-window mark.
  loop.tick();
  EXPECT_EQ(fake.emitted().size(), 1u);
  EXPECT_EQ(fake.emitted()[0].target, "overlay-1");
  EXPECT_TRUE(fake.ignore_switches().empty());

  fake.destroy_window("overlay-1");
  fake.fail_position("main", false);
  fake.clear_log();
  // The skipped tick left main's cache entries alone, so main now gets its message and its switch.
  // The destroyed window is passed over although its entry remains.
  loop.tick();
  EXPECT_EQ(fake.emitted().size(), 1u);
  EXPECT_EQ(fake.ignore_switches(), (std::vector<Switch>{{"main", false}}));
}

TEST_F(Watch, FallBackEntrySeesTheCursorOnlyAtTheOrigin) {
  fake.set_monitors({}, std::nullopt);
  fake.set_current_monitor(std::nullopt);
  rebuild_overlays(host);
  fake.destroy_window("overlay-1");
  fake.clear_log();
  // The entry is one pixel wide and half-open: 0.99 is inside, 1.0 is outside. The last row
  // repeats the off-window mark, which is not sent again, so the newest message is still the third
  // row's.
  for (auto [x, y, payload] :
       {std::tuple{0.0, 0.0, R"([0.0,0.0,"main"])"}, std::tuple{0.5, 0.99, R"([0.5,0.99,"main"])"},
        std::tuple{1.0, 0.0, R"([-100000.0,-100000.0,"main"])"},
        std::tuple{400.0, 300.0, R"([-100000.0,-100000.0,"main"])"}}) {
    fake.set_cursor(x, y);
    loop.tick();
    EXPECT_EQ(fake.emitted().back().payload, payload);
  }
}

// Polls `ready` while the loop's thread runs; false if it never holds.
template <class F>
bool eventually(F ready) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tested before the clock, so the time limit costs nothing unless the condition
  // fails to come true.
  while (!ready()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The thread itself: asleep on a still cursor, it must look again as soon as
// anything it judges by changes, not only when the pointer moves.
TEST_F(Watch, ASleepingLoopWakesForWhatItJudgesBy) {
  // Must come before start: run asks once, on entry, whether it can wait for the pointer.
  fake.allow_pointer_wait(true);
  fake.set_cursor(100, 50);
  loop.start();
  const auto main_cursor = [&] { return cursor_feed()["main"]; };
  const auto switched = [&](Switch s) {
    const auto all = fake.ignore_switches();
    return std::find(all.begin(), all.end(), s) != all.end();
  };
  // The steps build on each other. The cursor rests at 100, 50, inside the region 90 to 110 by 40
  // to 60, until the third step moves it out.
  const std::tuple<const char*, std::function<void()>, std::function<bool()>> steps[] = {
      {"regions under the cursor",
       [&] { call("main", "update_hit_regions", R"({"regions":[[90,40,20,20]]})"); },
       [&] {
         return switched({"main", false});
       }},
      {"a page that starts", [&] { call("overlay-1", "get_window_config"); },
       [&] { return !fake.emitted("cursor").empty(); }},
      {"a move", [&] { fake.set_cursor(300, 50); },
       [&] { return main_cursor() == R"([300.0,50.0,"main"])"; }},
      {"a crossing",
       [&] {
         // Pressed before the crossing starts, or the running thread could begin counting released
         // ticks.
         fake.set_buttons_down(true);
         (void)call("main", "cross_drag", R"({"dir":"right","payload":{"id":"mage"},"entryFracY":0.4})");
       },
       [&] {
         return switched({"overlay-1", false});
       }},
  };
  for (const auto& [what, change, seen] : steps) {
    // The change must meet a sleeping loop; one still ticking would notice it without being woken.
    // Clearing the log after that ties what is seen to this step.
    ASSERT_TRUE(eventually([&] { return fake.pointer_asleep(); })) << "asleep before " << what;
    fake.clear_log();
    change();
    EXPECT_TRUE(eventually(seen)) << what;
  }
  call("overlay-1", "arrived", R"({"id":"mage"})");  // nothing left in flight
  fake.set_buttons_down(false);
  // A crossing or a flight keeps every tick busy, so the loop can sleep again only once both are
  // over.
  ASSERT_TRUE(eventually([&] { return fake.pointer_asleep(); })) << "a crossing ends once the buttons are up";
  loop.stop();  // returns: the stop wakes the wait
}

}  // namespace
}  // namespace brindlow::testing
