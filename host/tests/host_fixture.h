// Shared set-up for the host's tests: a fake platform and the state on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app_state.h"
#include "host/bridge.h"
#include "host/events.h"
#include "host/overlays.h"
#include "host/tests/fake_platform.h"

namespace brindlow::testing {

inline Monitor mon(int32_t x, int32_t y, uint32_t w = 1920, uint32_t h = 1080, double scale = 1.0) {
  return {x, y, w, h, scale};
}

// A call as the page's bridge posts it; `args` is spliced in as written.
inline std::string page_message(const std::string& command, const std::string& args = "{}") {
  return R"({"command":)" + Json(command).dump() + R"(,"args":)" + args + "}";
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() { fake.add_window("main"); }

  // Monitors listed in this order, the primary at `primary`, then a rebuild
  // whose overlays have settled.
  void layout(std::vector<Monitor> monitors, std::optional<std::size_t> primary = 0) {
    fake.set_monitors(std::move(monitors), primary);
    rebuild_overlays(host);
    settle();
    fake.clear_log();
  }

  // Lets the time pass until nothing waits any more (the checks that follow a
  // rebuild, a retirement); how many rounds it took.
  int settle() {
    int rounds = 0;
    while ((fake.pending_delayed() > 0 || fake.pending_tasks() > 0) && rounds < 1000) {
      fake.let_time_pass();
      fake.run_posted();
      ++rounds;
    }
    return rounds;
  }

  CommandReply call(const std::string& caller, const std::string& command, const std::string& args = "{}") {
    return dispatch(host, caller, page_message(command, args));
  }

  static Json json(const std::string& text) { return Json::parse(text); }

  FakePlatform fake;
  Host host{fake};
};

}  // namespace brindlow::testing
