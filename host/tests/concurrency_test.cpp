// The watch loop, bridge commands from several pages and rebuilds on the
// event loop, all at once. Meant to be run under ThreadSanitizer.
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "host/hotkey_tray.h"
#include "host/tests/host_fixture.h"
#include "host/watch_loop.h"

namespace brindlow::testing {
namespace {

TEST_F(HostTest, WatchLoopCommandsAndRebuildsRunTogether) {
  layout({mon(0, 0), mon(1920, 0), mon(-1280, 0, 1280, 1024, 1.25)});
  WatchLoop watch(host);
  watch.start();
  std::atomic<bool> done{false};
  // The loop outlives the pages: a page may be waiting on a posted hotkey task.
  std::atomic<bool> loop_done{false};

  std::latch loop_ready{1};
  std::thread event_loop([&] {
    fake.become_loop_thread();
    loop_ready.count_down();
    for (int i = 0; !loop_done; ++i) {
      if (i % 50 == 0) {
        // Monitors come and go while everything else runs.
        if (i % 100 == 0) {
          fake.set_monitors({mon(0, 0), mon(1920, 0)});
        } else {
          fake.set_monitors({mon(0, 0), mon(1920, 0), mon(-1280, 0, 1280, 1024, 1.25)});
        }
        rebuild_overlays(host);
      }
      fake.run_posted();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fake.run_posted();
  });

  std::thread cursor([&] {
    for (int i = 0; !done; ++i) {
      fake.set_cursor((i * 37) % 3200 - 1280, (i * 13) % 1080);
      fake.set_buttons_down(i % 7 != 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  auto page = [&](std::string label) {
    for (int i = 0; !done; ++i) {
      EXPECT_TRUE(
          call(label, "update_hit_regions", R"({"regions":[[0,0,300,300],{"x":500,"y":5,"w":9,"h":9}]})").ok);
      EXPECT_TRUE(call(label, "get_window_config").ok);
      EXPECT_TRUE(
          call(label, "cross_drag", R"({"dir":"right","payload":{"id":"mage"},"entryFracY":0.5})").ok);
      EXPECT_TRUE(call(label, "end_cross_drag").ok);
      EXPECT_TRUE(call(label, "send_home", R"({"payload":{"id":"rogue"}})").ok);
      if (label == "main" && i % 10 == 0) {
        EXPECT_EQ(call(label, "set_hide_shortcut", R"({"accelerator":"Ctrl+Shift+H"})").body, "true");
        call(label, "recall");
      }
    }
  };
  // Until the loop thread takes over, the test's own thread counts as the loop.
  loop_ready.wait();
  std::thread home(page, "main");
  std::thread satellite(page, "overlay-1");
  std::thread left(page, "overlay-2");

  // Long enough for the watch loop to run many ticks.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  done = true;
  for (std::thread* t : {&home, &satellite, &left, &cursor}) t->join();
  watch.stop();
  loop_done = true;
  event_loop.join();

  EXPECT_FALSE(fake.emitted("cursor").empty());
  EXPECT_EQ(fake.registered_shortcuts().size(), 1u);
  EXPECT_EQ(host.state.hide_accelerator.get(), "Ctrl+Shift+H");
}

}  // namespace
}  // namespace brindlow::testing
