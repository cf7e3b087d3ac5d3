/*
 * These tests drive the host through a fake platform to check how a dragged champion's state
 * crosses from one overlay window to its neighbour, and where it ends up if it doesn't arrive. A
 * successful cross_drag sends adopt to the target, marks a crossing and records a departure with a
 * deadline. An arrival report, a send_home, a stopped page, a destroyed window or the deadline
 * then settles that departure. Outcomes are read from the fake's event log, its pointer records
 * and the shared host state, so tests clear the log just before the step they measure.
 */
#include "host/handoff.h"

#include "host/tests/host_fixture.h"
#include "host/watch_loop.h"

namespace brindlow::testing {
namespace {

using E = FakePlatform::Emitted;

class Handoff : public HostTest {
 protected:
  // overlay-0 | main | overlay-2
  void SetUp() override {
    layout({mon(-1920, 0), mon(0, 0), mon(1920, 0)}, 1);
    // Asking for its config is what marks a page as listening. Without this, a cross_drag towards
    // that window would answer false.
    for (const char* label : {"overlay-0", "main", "overlay-2"}) call(label, "get_window_config");
    fake.clear_log();
  }

  // Returns the reply body as text, "true" or "false". The payload is spliced in as raw JSON, so a
  // test can pass a number, an array or null as the travelling state.
  std::string drag(const std::string& caller, const std::string& dir,
                   const std::string& payload = R"({"id":"mage"})") {
    return call(caller, "cross_drag",
                R"({"dir":")" + dir + R"(","payload":)" + payload + R"(,"entryFracY":0.25})")
        .body;
  }
};

TEST_F(Handoff, NoNeighbourOrUnknownCallerAnswersFalseAndSendsNothing) {
  // The first two callers stand at the ends of the row. "up" is looked up as left, where overlay-0
  // has no neighbour, and the last two callers are not in the overlay list at all.
  for (auto [caller, dir] : {std::pair{"overlay-2", "right"},
                             {"overlay-0", "left"},
                             {"overlay-0", "up"},
                             {"overlay-7", "right"},
                             {"settings", "left"}}) {
    EXPECT_EQ(drag(caller, dir), "false") << caller << " " << dir;
  }
  EXPECT_TRUE(fake.emitted().empty());
  EXPECT_FALSE(host.state.crossing.get());
  EXPECT_EQ(fake.pointer_releases(), 0);  // the drag stays where it is
}

TEST_F(Handoff, DepartGoesToTheSourceBeforeAdoptReachesTheNeighbour) {
  struct Case {
    const char* caller;
    const char* dir;
    const char* target;
    const char* edge;
  };
  // The edge is the side of the target the champion enters by, so leaving to the left enters at
  // "right". Just the exact text "right" means right: "up" and "Right" from main both lead to
  // overlay-0 on the left.
  for (const Case& c :
       {Case{"overlay-2", "left", "main", "right"}, Case{"main", "right", "overlay-2", "left"},
        Case{"main", "up", "overlay-0", "right"}, Case{"main", "Right", "overlay-0", "right"}}) {
    fake.clear_log();
    // Reset so that the check below proves this drag set the flag, not the one before it.
    host.state.crossing.set(false);
    EXPECT_EQ(drag(c.caller, c.dir, R"({"id":"mage","score":12,"curH":0.3})"), "true");
    EXPECT_TRUE(host.state.crossing.get());
    // The source needs just the id to let go, while the target gets the full state with entryFracY
    // passed through. Comparing whole vectors also pins the order, depart first.
    const std::vector<E> want = {
        {c.caller, "depart", R"({"id":"mage"})"},
        {c.target, "adopt",
         std::string(R"({"state":{"id":"mage","score":12,"curH":0.3},"edge":")") + c.edge +
             R"(","target":")" + c.target + R"(","entryFracY":0.25})"},
    };
    EXPECT_EQ(fake.emitted(), want) << c.caller << " " << c.dir;
  }
  // Each crossing lets the pointer go and the neighbour take it, so the held
  // drag reaches it wherever it shows nothing.
  EXPECT_EQ(fake.pointer_releases(), 4);
  // One hold per case, naming the target in case order. The pointer records outlive clear_log,
  // which is why they add up over the loop.
  EXPECT_EQ(fake.pointer_holds(), (std::vector<std::string>{"main", "overlay-2", "overlay-0", "overlay-0"}));
}

TEST_F(Handoff, TravelStateWithoutAStringIdStillGetsAdopted) {
  // None of these has a string id, so there is nobody to name in a depart and the adopt is the
  // sole event. The state must still arrive exactly as it was sent.
  for (const char* payload : {R"({"id":7})", R"({"name":"mage"})", "null", R"(["mage"])", R"("mage")"}) {
    fake.clear_log();
    EXPECT_EQ(drag("main", "right", payload), "true");
    ASSERT_EQ(fake.emitted().size(), 1u) << payload;
    EXPECT_EQ(fake.emitted()[0].event, "adopt");
    EXPECT_EQ(Json::parse(fake.emitted()[0].payload)["state"], Json::parse(payload));
  }
}

TEST_F(Handoff, EndCrossDragIsAlwaysAccepted) {
  // Ending without a crossing is a harmless no-op that still answers null.
  EXPECT_EQ(call("overlay-0", "end_cross_drag").body, "null");
  EXPECT_FALSE(host.state.crossing.get());
  drag("main", "right");
  drag("overlay-2", "left");
  const int releases = fake.pointer_releases();
  EXPECT_EQ(call("settings", "end_cross_drag").body, "null");  // one end ends both
  EXPECT_FALSE(host.state.crossing.get());
  EXPECT_EQ(fake.pointer_releases(), releases + 1) << "the window holding the pointer lets it go";
  // Two drags gave a depart and an adopt each, 2 x 2 = 4, so ending a drag emits nothing itself.
  EXPECT_EQ(fake.emitted().size(), 4u);
}

TEST_F(Handoff, SendHomeGoesToTheHomeLabelEvenFromHome) {
  // The caller plays no part in the routing: home itself and a label without a window get the same
  // result.
  for (const char* caller : {"overlay-0", "main", "nobody"}) {
    fake.clear_log();
    call(caller, "send_home", R"({"payload":{"id":"archer","liftFrac":0.1}})");
    EXPECT_EQ(fake.emitted(),
              (std::vector<E>{{"main", "incoming-home", R"({"state":{"id":"archer","liftFrac":0.1}})"}}));
  }
  // The label is read at the time of the call, so a changed home takes effect at once.
  host.state.home_label.set("overlay-0");
  fake.clear_log();
  send_home(host, "main", nullptr);
  EXPECT_EQ(fake.emitted(), (std::vector<E>{{"overlay-0", "incoming-home", R"({"state":null})"}}));
}

TEST_F(Handoff, RecallReachesEverySatelliteInListOrder) {
  call("main", "recall");
  EXPECT_EQ(fake.emitted(),
            (std::vector<E>{{"overlay-0", "recall", "null"}, {"overlay-2", "recall", "null"}}));
  // With home alone in the list there is no satellite left to recall.
  layout({mon(0, 0)});
  call("main", "recall");
  EXPECT_TRUE(fake.emitted().empty());
}

using Clock = std::chrono::steady_clock;
// Later than the deadline of any crossing made so far.
Clock::time_point past_deadline() { return Clock::now() + kArrivalDeadline + std::chrono::seconds(1); }

// Whatever the host says while it runs, as one text.
template <class F>
std::string stderr_of(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

TEST_F(Handoff, OnlyAListeningPageIsHandedAChampion) {
  auto crossable = [&] { return drag("main", "right") == "true"; };
  // A page that has not asked for its role yet has no listeners.
  host.state.listening.set({});
  fake.clear_log();
  EXPECT_FALSE(crossable());
  EXPECT_TRUE(fake.emitted().empty());
  EXPECT_FALSE(host.state.crossing.get());
  EXPECT_EQ(fake.pointer_releases(), 0);

  call("overlay-2", "get_window_config");
  EXPECT_TRUE(crossable());
  // Settles the first journey, so that stopping the page has nothing of the mage's to send home.
  call("overlay-2", "arrived", R"({"id":"mage"})");
  // Reloading, or its web process gone: deaf until it asks again.
  page_stopped(host, "overlay-2");
  // Cleared by hand, so the check after the refused drag shows that a refusal leaves the flag
  // alone.
  host.state.crossing.set(false);
  fake.clear_log();
  EXPECT_FALSE(crossable());
  EXPECT_TRUE(fake.emitted().empty());
  EXPECT_FALSE(host.state.crossing.get());
  call("overlay-2", "get_window_config");
  EXPECT_TRUE(crossable());
}

TEST_F(Handoff, AnArrivalOnlyItsTargetConfirmsIsNeverSentHome) {
  drag("main", "right");
  fake.clear_log();
  EXPECT_EQ(call("overlay-0", "arrived", R"({"id":"mage"})").body, "null");   // not where it went
  EXPECT_EQ(call("overlay-2", "arrived", R"({"id":"rogue"})").body, "null");  // not who went
  // True means a departure is still waiting. Both wrong reports were answered with null yet
  // changed nothing.
  EXPECT_TRUE(expire_departures(host, Clock::now()));
  EXPECT_EQ(call("overlay-2", "arrived", R"({"id":"mage"})").body, "null");
  // False means nothing waits any longer, even with the clock past the deadline.
  EXPECT_FALSE(expire_departures(host, past_deadline()));
  EXPECT_TRUE(fake.emitted().empty());
}

TEST_F(Handoff, AnUnconfirmedArrivalGoesHomeAtItsDeadlineWithItsProgress) {
  const std::string state = R"({"id":"mage","score":41,"liftFrac":0.1})";
  struct Case {
    const char* caller;
    const char* dir;
    std::vector<E> sent;
  };
  // The receiver of the lost champion decides the events. A satellite target is first told to
  // depart, then home gets the state. When home was the target, it gets incoming-home alone, since
  // a depart there would work against the return.
  const Case cases[] = {
      // The satellite drops a mount that finishes late; home takes the champion back.
      {"main",
       "right",
       {{"overlay-2", "depart", R"({"id":"mage"})"},
        {"main", "incoming-home", R"({"state":)" + state + "}"}}},
      {"overlay-2", "left", {{"main", "incoming-home", R"({"state":)" + state + "}"}}},
  };
  for (const Case& c : cases) {
    drag(c.caller, c.dir, state);
    fake.clear_log();
    EXPECT_TRUE(expire_departures(host, Clock::now())) << "not before its deadline";
    EXPECT_TRUE(fake.emitted().empty());
    std::string said;
    said = stderr_of([&] { EXPECT_FALSE(expire_departures(host, past_deadline())); });
    EXPECT_EQ(fake.emitted(), c.sent) << c.caller;
    EXPECT_NE(said.find("mage"), std::string::npos) << said;
    EXPECT_NE(said.find("sent home"), std::string::npos) << said;
    fake.clear_log();
    // The departure is dropped once it has been sent home, so a much later pass finds nothing to
    // repeat.
    EXPECT_FALSE(expire_departures(host, past_deadline() + std::chrono::hours(1)));
    EXPECT_TRUE(fake.emitted().empty()) << "sent home once";
  }
}

TEST_F(Handoff, ACrossingAgainReplacesTheChampionsEarlierJourney) {
  drag("main", "right", R"({"id":"mage","score":1})");
  call("overlay-2", "arrived", R"({"id":"mage"})");
  // Departures are keyed by id, so this one takes the place of the mage's first. Its target is now
  // main, and the report from overlay-2 below no longer matches.
  drag("overlay-2", "left", R"({"id":"mage","score":2})");
  // The satellite's confirmation was for the first journey: this one still waits.
  call("overlay-2", "arrived", R"({"id":"mage"})");
  fake.clear_log();
  (void)stderr_of([&] { expire_departures(host, past_deadline()); });
  // Score 2 shows that the state of the latest crossing goes home, not that of the first.
  EXPECT_EQ(fake.emitted(),
            (std::vector<E>{{"main", "incoming-home", R"({"state":{"id":"mage","score":2}})"}}));
}

TEST_F(Handoff, SendHomeByTheTargetSettlesItsArrival) {
  drag("main", "right");
  drag("main", "left", R"({"id":"rogue"})");
  fake.clear_log();
  // Both calls deliver an incoming-home, but only the one from overlay-2, the mage's target,
  // settles the journey.
  call("overlay-0", "send_home", R"({"payload":{"id":"mage"}})");  // not where the mage went
  call("overlay-2", "send_home", R"({"payload":{"id":"mage"}})");
  EXPECT_EQ(fake.emitted("incoming-home").size(), 2u);
  fake.clear_log();
  (void)stderr_of([&] { expire_departures(host, past_deadline()); });
  // The rogue alone is overdue. The mage is absent because its target has already sent it home.
  EXPECT_EQ(fake.emitted(), (std::vector<E>{{"overlay-0", "depart", R"({"id":"rogue"})"},
                                            {"main", "incoming-home", R"({"state":{"id":"rogue"}})"}}));
}

TEST_F(Handoff, APageThatStopsSendsHomeWhatWasOnItsWayThereAndAGoneWindowEverything) {
  // After these calls the mage is under way to overlay-2 and the archer to overlay-0, while the
  // rogue is confirmed on overlay-2 and the wizard on main.
  drag("main", "right");  // still mounting there
  drag("main", "right", R"({"id":"rogue"})");
  call("overlay-2", "arrived", R"({"id":"rogue"})");  // standing there
  drag("main", "left", R"({"id":"archer"})");
  drag("overlay-0", "right", R"({"id":"wizard"})");
  call("main", "arrived", R"({"id":"wizard"})");  // home deploys its own when it starts
  fake.clear_log();
  const std::string said = stderr_of([&] { page_stopped(host, "overlay-2"); });
  EXPECT_EQ(fake.emitted(), (std::vector<E>{{"overlay-2", "depart", R"({"id":"mage"})"},
                                            {"main", "incoming-home", R"({"state":{"id":"mage"}})"}}))
      << "the rogue comes back with the reloaded page, from its records";
  EXPECT_NE(said.find("mage did not arrive on overlay-2"), std::string::npos) << said;
  EXPECT_TRUE(expire_departures(host, Clock::now())) << "the archer is still on its way";
  fake.clear_log();
  // The wizard's arrival on main was confirmed, so a stopped home page has nothing to hand back.
  page_stopped(host, "main");
  EXPECT_TRUE(fake.emitted().empty());

  // Unlike a stopped page, a destroyed window will not reload, so the confirmed rogue is sent home
  // too. This needs the record of a confirmed arrival to be kept after it is settled.
  const std::string gone = stderr_of([&] { window_destroyed(host, "overlay-2"); });
  EXPECT_EQ(fake.emitted(), (std::vector<E>{{"overlay-2", "depart", R"({"id":"rogue"})"},
                                            {"main", "incoming-home", R"({"state":{"id":"rogue"}})"}}));
  EXPECT_NE(gone.find("rogue was lost with the page of overlay-2"), std::string::npos) << gone;
}

TEST_F(Handoff, TheWatchLoopSendsOverdueArrivalsHomeAndStaysAwakeUntilThen) {
  WatchLoop watch(host);
  drag("main", "right");
  // Ends the crossing, so that the waiting departure is the one thing left that can keep the loop
  // awake.
  end_cross_drag(host);
  for (int i = 0; i < WatchLoop::kTicksBeforeStill + 5; ++i) watch.tick();
  EXPECT_FALSE(watch.still()) << "a champion in flight keeps the loop awake";
  EXPECT_TRUE(fake.emitted("incoming-home").empty());
  // Brings the deadline forward instead of waiting for it, and the next tick finds the mage
  // overdue.
  host.state.departures.update([](auto& all) { all.at("mage").deadline = Clock::now(); });
  (void)stderr_of([&] { watch.tick(); });
  EXPECT_EQ(fake.emitted("incoming-home").size(), 1u);
  for (int i = 0; i < WatchLoop::kTicksBeforeStill + 5; ++i) watch.tick();
  EXPECT_TRUE(watch.still()) << "nothing in flight, nothing to do";
}

TEST_F(Handoff, ADestroyedWindowLeavesNoRegionsForTheNextWindowOfItsLabel) {
  call("overlay-2", "update_hit_regions", R"({"regions":[[1,2,3,4]]})");
  // The layout helper also settles the rebuild, so the retired window is already destroyed when
  // the next line runs.
  layout({mon(-1920, 0), mon(0, 0)}, 1);  // monitor 2 unplugged, its grace over
  ASSERT_FALSE(fake.has_window("overlay-2"));
  EXPECT_FALSE(host.state.hit_regions.get().contains("overlay-2"));
  layout({mon(-1920, 0), mon(0, 0), mon(1920, 0)}, 1);  // and back
  // The label is reused, so regions left over from the old window would apply to the new one.
  EXPECT_FALSE(host.state.hit_regions.get().contains("overlay-2"));
  EXPECT_EQ(drag("main", "right"), "false") << "its new page has not asked for its role yet";
}

}  // namespace
}  // namespace brindlow::testing
