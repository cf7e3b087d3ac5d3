#include "host/handoff.h"

#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

using E = FakePlatform::Emitted;

class Handoff : public HostTest {
 protected:
  // overlay-0 | main | overlay-2
  void SetUp() override { layout({mon(-1920, 0), mon(0, 0), mon(1920, 0)}, 1); }

  std::string drag(const std::string& caller, const std::string& dir,
                   const std::string& payload = R"({"id":"mage"})") {
    return call(caller, "cross_drag",
                R"({"dir":")" + dir + R"(","payload":)" + payload + R"(,"entryFracY":0.25})")
        .body;
  }
};

TEST_F(Handoff, NoNeighbourOrUnknownCallerAnswersFalseAndSendsNothing) {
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
  for (const Case& c :
       {Case{"overlay-2", "left", "main", "right"}, Case{"main", "right", "overlay-2", "left"},
        Case{"main", "up", "overlay-0", "right"}, Case{"main", "Right", "overlay-0", "right"}}) {
    fake.clear_log();
    host.state.crossing.set(false);
    EXPECT_EQ(drag(c.caller, c.dir, R"({"id":"mage","score":12,"curH":0.3})"), "true");
    EXPECT_TRUE(host.state.crossing.get());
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
  EXPECT_EQ(fake.pointer_holds(), (std::vector<std::string>{"main", "overlay-2", "overlay-0", "overlay-0"}));
}

TEST_F(Handoff, TravelStateWithoutAStringIdStillGetsAdopted) {
  for (const char* payload : {R"({"id":7})", R"({"name":"mage"})", "null", R"(["mage"])", R"("mage")"}) {
    fake.clear_log();
    EXPECT_EQ(drag("main", "right", payload), "true");
    ASSERT_EQ(fake.emitted().size(), 1u) << payload;
    EXPECT_EQ(fake.emitted()[0].event, "adopt");
    EXPECT_EQ(Json::parse(fake.emitted()[0].payload)["state"], Json::parse(payload));
  }
}

TEST_F(Handoff, EndCrossDragIsAlwaysAccepted) {
  EXPECT_EQ(call("overlay-0", "end_cross_drag").body, "null");
  EXPECT_FALSE(host.state.crossing.get());
  drag("main", "right");
  drag("overlay-2", "left");
  const int releases = fake.pointer_releases();
  EXPECT_EQ(call("settings", "end_cross_drag").body, "null");  // one end ends both
  EXPECT_FALSE(host.state.crossing.get());
  EXPECT_EQ(fake.pointer_releases(), releases + 1) << "the window holding the pointer lets it go";
  EXPECT_EQ(fake.emitted().size(), 4u);
}

TEST_F(Handoff, SendHomeGoesToTheHomeLabelEvenFromHome) {
  for (const char* caller : {"overlay-0", "main", "nobody"}) {
    fake.clear_log();
    call(caller, "send_home", R"({"payload":{"id":"archer","liftFrac":0.1}})");
    EXPECT_EQ(fake.emitted(),
              (std::vector<E>{{"main", "incoming-home", R"({"state":{"id":"archer","liftFrac":0.1}})"}}));
  }
  host.state.home_label.set("overlay-0");
  fake.clear_log();
  send_home(host, nullptr);
  EXPECT_EQ(fake.emitted(), (std::vector<E>{{"overlay-0", "incoming-home", R"({"state":null})"}}));
}

TEST_F(Handoff, RecallReachesEverySatelliteInListOrder) {
  call("main", "recall");
  EXPECT_EQ(fake.emitted(),
            (std::vector<E>{{"overlay-0", "recall", "null"}, {"overlay-2", "recall", "null"}}));
  layout({mon(0, 0)});
  call("main", "recall");
  EXPECT_TRUE(fake.emitted().empty());
}

}  // namespace
}  // namespace brindlow::testing
