// Shared set-up for the host's tests: a fake platform and the state on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app.h"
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

// An image as the art tools write the tray's icon, every sample `fill`.
inline std::string pam_text(uint32_t width, uint32_t height, char fill = '\x40') {
  return "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
         "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
         std::string(std::size_t{4} * width * height, fill);
}

// The page's assets as far as the host reads any itself: the tray's icon.
inline AssetProvider icon_only_assets() {
  return [](std::string_view path) -> std::optional<AssetData> {
    if (path != kTrayIconAsset) return std::nullopt;
    return AssetData{pam_text(32, 32), "image/x-portable-arbitrarymap"};
  };
}

inline RgbaImage test_icon() { return *read_pam(pam_text(32, 32)); }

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
