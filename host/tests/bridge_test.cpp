/*
 * Sends page messages through the command bridge and checks the answer, the state they change and
 * the events the fake platform records. A refused call must leave state and events as they were
 * and name what it objects to, while an accepted one answers with JSON text: null, true, false or
 * an object. The fixture gives main a known region list, so a change shows. The last test checks
 * the event payload builders on their own, down to key order and number format.
 */
#include <cmath>
#include <limits>

#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

class Bridge : public HostTest {
 protected:
  void SetUp() override {
    layout({mon(0, 0), mon(1920, 0)});
    host.state.hit_regions.set({{"main", {{1, 2, 3, 4}}}});
    // Both pages have started and listen.
    host.state.listening.set({"main", "overlay-1"});
  }
};

struct BadCall {
  const char* command;
  const char* args;
  const char* names;  // the argument the rejection must name
};

TEST_F(Bridge, MalformedCallsAreRejectedAndChangeNothing) {
  // Where the arguments as a whole are wrong, the command's own name is expected in place of an
  // argument's. One bad rectangle refuses the whole list, and a second x in a rectangle is an
  // error, although a repeated key that is not a coordinate is let through in
  // RectangleFormsAreEquivalent.
  const BadCall cases[] = {
      {"update_hit_regions", "not json", "update_hit_regions"},
      {"update_hit_regions", "[1,2]", "update_hit_regions"},
      {"update_hit_regions", "{}", "regions"},
      {"update_hit_regions", R"({"regions":{"x":1,"y":2,"w":3,"h":4}})", "regions"},
      {"update_hit_regions", R"({"regions":[{"x":1,"y":2,"w":3}]})", "regions"},
      {"update_hit_regions", R"({"regions":[{"x":1,"y":2,"w":3,"h":"4"}]})", "regions"},
      {"update_hit_regions", R"({"regions":[{"x":1,"y":2,"w":3,"h":4,"x":5}]})", "regions"},
      {"update_hit_regions", R"({"regions":[[1,2,3,4],[1,2,3]]})", "regions"},
      {"update_hit_regions", R"({"regions":[[1,2,3,4,5]]})", "regions"},
      {"update_hit_regions", R"({"regions":[[1,2,null,4]]})", "regions"},
      {"update_hit_regions", R"({"regions":[7]})", "regions"},
      {"update_hit_region", R"({"x":1,"y":2,"w":3})", "h"},
      {"update_hit_region", R"({"x":"1","y":2,"w":3,"h":4})", "x"},
      {"set_hide_shortcut", "{}", "accelerator"},
      {"set_hide_shortcut", R"({"accelerator":5})", "accelerator"},
      {"cross_drag", R"({"dir":"right","entryFracY":0.5})", "payload"},
      {"cross_drag", R"({"dir":1,"payload":{},"entryFracY":0.5})", "dir"},
      {"cross_drag", R"({"dir":"right","payload":{},"entryFracY":"0.5"})", "entryFracY"},
      {"send_home", R"({"state":{}})", "payload"},
      {"arrived", "{}", "id"},
      {"arrived", R"({"id":["mage"]})", "id"},
      {"recall", "null", "recall"},
  };
  for (const BadCall& c : cases) {
    const CommandReply reply = call("main", c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.command << " " << c.args;
    EXPECT_NE(reply.body.find(c.command), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(c.names), std::string::npos) << reply.body;
    EXPECT_EQ(host.state.hit_regions.get().at("main"), (std::vector<HitRect>{{1, 2, 3, 4}})) << c.args;
    EXPECT_FALSE(host.state.crossing.get());
    EXPECT_TRUE(fake.emitted().empty()) << c.command;
    EXPECT_TRUE(fake.registered_shortcuts().empty());
  }
}

// Depth 200 is accepted and sends the one event counted at the end; depth 200000 is answered with
// an error, where a recursive parser without a limit could overflow the stack.
TEST_F(Bridge, RunawayNestingIsRefusedInsteadOfExhaustingTheStack) {
  auto nested = [](int depth) {
    return R"({"payload":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(call("overlay-1", "send_home", nested(200)).ok);
  const CommandReply reply = call("overlay-1", "send_home", nested(200000));
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.body.find("nested deeper"), std::string::npos) << reply.body;
  EXPECT_EQ(fake.emitted().size(), 1u);
}

// Both limits are tried from just above, and the region limit also at its exact value, which is
// still accepted.
TEST_F(Bridge, OversizeMessagesAndRegionListsAreRefusedByName) {
  auto rects = [](std::size_t n) {
    std::string list;
    for (std::size_t i = 0; i < n; ++i) list += std::string(i ? "," : "") + "[0,0,1,1]";
    return R"({"regions":[)" + list + "]}";
  };
  // The arguments are null because the long texts are built at run time; the loop picks one by
  // command name.
  const BadCall cases[] = {
      {"send_home", nullptr, "limit"},
      {"update_hit_regions", nullptr, "256"},
  };
  // The letters alone fill kMaxMessageBytes, so the JSON around them pushes the message over the
  // limit.
  const std::string big = R"({"payload":")" + std::string(kMaxMessageBytes, 'a') + R"("})";
  const std::string too_many = rects(kMaxRegions + 1);
  for (const BadCall& c : cases) {
    const CommandReply reply =
        call("main", c.command, c.command == std::string("send_home") ? big : too_many);
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.body.find(c.command), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find(c.names), std::string::npos) << reply.body;
  }
  EXPECT_TRUE(fake.emitted().empty());
  EXPECT_EQ(host.state.hit_regions.get().at("main"), (std::vector<HitRect>{{1, 2, 3, 4}}));
  EXPECT_TRUE(call("main", "update_hit_regions", rects(kMaxRegions)).ok);
  EXPECT_EQ(host.state.hit_regions.get().at("main").size(), kMaxRegions);
}

TEST_F(Bridge, TheMessageIsReadAsThePageWroteIt) {
  // The travel state reaches the neighbour with the page's key order.
  const std::string state = R"({"id":"mage","zeta":1,"alpha":{"b":[1,{"d":0,"c":1}],"a":2}})";
  ASSERT_EQ(call("main", "cross_drag", R"({"dir":"right","payload":)" + state + R"(,"entryFracY":0.5})").body,
            "true");
  EXPECT_EQ(fake.emitted("adopt").at(0).payload,
            R"({"state":)" + state + R"(,"edge":"left","target":"overlay-1","entryFracY":0.5})");
  // The page names the command first, but the order of the two keys is free.
  EXPECT_TRUE(
      dispatch(host, "overlay-1", R"({"args":{"x":1,"y":2,"w":3,"h":4},"command":"update_hit_region"})").ok);
  // These either are not an object or have no command given as a string, so there is no name to
  // look up and the error speaks of the message instead.
  for (const char* message : {"", "[]", "{}", R"({"command":5,"args":{}})", "not json", R"({"args":{}})"}) {
    const CommandReply reply = dispatch(host, "main", message);
    EXPECT_FALSE(reply.ok) << message;
    EXPECT_NE(reply.body.find("malformed message"), std::string::npos) << reply.body;
  }
}

// Names are matched with their case. The reply puts the name in quotes, so an empty one shows up
// as two quotes.
TEST_F(Bridge, UnknownCommandsAreRejectedByName) {
  for (const char* name : {"GET_WINDOW_CONFIG", "quit", ""}) {
    const CommandReply reply = call("main", name);
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.body.find(std::string("\"") + name + "\""), std::string::npos) << reply.body;
  }
}

// A rectangle may be an array of four numbers or an object whose x, y, w and h come in free order;
// further keys are ignored, even when repeated. Fractions, zero and negative sizes are stored as
// given, so -2e3 becomes -2000.
TEST_F(Bridge, RectangleFormsAreEquivalent) {
  const std::pair<const char*, std::vector<HitRect>> cases[] = {
      {R"({"regions":[[10,20,30,40]]})", {{10, 20, 30, 40}}},
      {R"({"regions":[{"h":40,"w":30,"y":20,"x":10,"label":"rogue"}]})", {{10, 20, 30, 40}}},
      {R"({"regions":[[0.5,-1,0,-2e3],{"x":1,"y":2,"w":3,"h":4}]})", {{0.5, -1, 0, -2000}, {1, 2, 3, 4}}},
      {R"({"regions":[{"x":1,"y":2,"w":3,"h":4,"note":1,"note":2}]})", {{1, 2, 3, 4}}},
      {R"({"regions":[]})", {}},
  };
  for (const auto& [args, want] : cases) {
    const CommandReply reply = call("overlay-1", "update_hit_regions", args);
    EXPECT_EQ(reply.body, "null");
    // The at call throws for a missing label, so an empty list must still be stored as an entry.
    EXPECT_EQ(host.state.hit_regions.get().at("overlay-1"), want) << args;
  }
  // The single-rectangle command replaces the window's whole list with its one rectangle.
  EXPECT_EQ(call("overlay-1", "update_hit_region", R"({"x":5,"y":6,"w":7,"h":8})").body, "null");
  EXPECT_EQ(host.state.hit_regions.get().at("overlay-1"), (std::vector<HitRect>{{5, 6, 7, 8}}));
  // Other windows' lists are untouched.
  EXPECT_EQ(host.state.hit_regions.get().at("main"), (std::vector<HitRect>{{1, 2, 3, 4}}));
}

// The answer follows the layout: main on the left has overlay-1 as its right neighbour, and
// overlay-1 has main on its left. The unknown overlay-7 still gets the list of satellites.
TEST_F(Bridge, WindowRoleAnswers) {
  EXPECT_EQ(
      call("main", "get_window_config").body,
      R"({"label":"main","isHome":true,"neighbors":{"left":null,"right":"overlay-1"},"satellites":["overlay-1"],"softwareGL":false,"hotkey":"grab"})");
  EXPECT_EQ(
      call("overlay-1", "get_window_config").body,
      R"({"label":"overlay-1","isHome":false,"neighbors":{"left":"main","right":null},"satellites":["overlay-1"],"softwareGL":false,"hotkey":"grab"})");
  // No record of the caller: a lone home window.
  EXPECT_EQ(
      call("overlay-7", "get_window_config", R"({"ignored":1})").body,
      R"({"label":"overlay-7","isHome":true,"neighbors":{"left":null,"right":null},"satellites":["overlay-1"],"softwareGL":false,"hotkey":"grab"})");
  // Pages can't read the GL renderer's name themselves.
  fake.set_software_gl(true);
  EXPECT_EQ(
      call("main", "get_window_config").body,
      R"({"label":"main","isHome":true,"neighbors":{"left":null,"right":"overlay-1"},"satellites":["overlay-1"],"softwareGL":true,"hotkey":"grab"})");
  // The Settings screen says how far the hide hotkey reaches on this session.
  const std::pair<HotkeyReach, const char*> reaches[] = {
      {HotkeyReach::Grab, "grab"}, {HotkeyReach::Portal, "portal"}, {HotkeyReach::Command, "command"}};
  for (const auto& [reach, name] : reaches) {
    fake.set_hotkey_reach(reach);
    // Only the hotkey field matters here, so the body is parsed instead of matched as text.
    EXPECT_EQ(json(call("overlay-1", "get_window_config").body)["hotkey"], name);
  }
}

TEST_F(Bridge, AnswersOfTheRemainingCommands) {
  EXPECT_EQ(call("main", "end_cross_drag").body, "null");
  EXPECT_EQ(call("main", "recall").body, "null");
  // A payload of null is present and therefore accepted, while a missing one is refused.
  EXPECT_EQ(call("overlay-1", "send_home", R"({"payload":null})").body, "null");
  EXPECT_EQ(call("main", "set_hide_shortcut", R"({"accelerator":"Ctrl+K"})").body, "true");
  ::testing::internal::CaptureStderr();
  // A hotkey that does not parse is not a rejected call: the page gets false and the reason goes
  // to stderr, captured here to look for the bad token.
  EXPECT_EQ(call("main", "set_hide_shortcut", R"({"accelerator":"Nope+K"})").body, "false");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Nope"), std::string::npos);
  // The main window is on the leftmost monitor, so there is no neighbour to take the drag.
  EXPECT_EQ(call("main", "cross_drag", R"({"dir":"left","payload":{},"entryFracY":1})").body, "false");
}

// JSON has no infinity or NaN, so both are written as null. Whole doubles keep a decimal, 200
// giving 200.0, while the integer score in the passed-on state stays 3.
TEST(Payloads, ShapesKeyOrderAndNonFiniteNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const Json state = Json::parse(R"({"id":"mage","score":3,"element":{"name":"Fire","color":"#e07a3a"}})");
  EXPECT_EQ(payload::adopt(state, "left", "overlay-1", 0.25),
            R"({"state":{"id":"mage","score":3,"element":{"name":"Fire","color":"#e07a3a"}},)"
            R"("edge":"left","target":"overlay-1","entryFracY":0.25})");
  EXPECT_EQ(payload::adopt(nullptr, "right", "main", std::nan("")),
            R"({"state":null,"edge":"right","target":"main","entryFracY":null})");
  EXPECT_EQ(payload::cursor(200, -3.5, "overlay-2"), R"([200.0,-3.5,"overlay-2"])");
  EXPECT_EQ(payload::cursor(inf, -inf, "main"), R"([null,null,"main"])");
  EXPECT_EQ(payload::cursor(kOffWindow, kOffWindow, "main"), R"([-100000.0,-100000.0,"main"])");
  EXPECT_EQ(payload::depart("rogue"), R"({"id":"rogue"})");
  EXPECT_EQ(payload::incoming_home(state), R"({"state":)" + state.dump() + "}");
  EXPECT_EQ(payload::none(), "null");
}

}  // namespace
}  // namespace brindlow::testing
