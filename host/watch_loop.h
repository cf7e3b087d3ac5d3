// The watch loop: cursor feed, click-through switching and the display check.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/app_state.h"

namespace brindlow {

// Inclusive on every edge: a point on a rectangle's border is inside.
bool hit_test(const std::vector<HitRect>& rects, double x, double y);

class WatchLoop {
 public:
  static constexpr std::chrono::milliseconds kPeriod{30};
  static constexpr uint32_t kDisplayCheckEvery = 66;
  // Consecutive ticks with every button up before a crossing no page ended
  // is ended here.
  static constexpr int kReleasedTicksToEndCrossing = 3;
  // A fresh page gets the cursor on this many ticks: its answer to
  // get_window_config may still be on its way when the first one is sent.
  static constexpr int kFreshPageTicks = 2;
  // Once the cursor has stood still this many ticks (about a second) with no
  // crossing and no fresh page, the thread wakes only every kStillStride-th
  // period: waking 33 times a second to read a cursor that does not move was
  // most of the program's idle cost. The first move brings the short period back.
  // Where the platform can sleep until the pointer moves, a still loop does
  // that instead, woken by the host when regions, pages or overlays change.
  static constexpr int kTicksBeforeStill = 33;
  static constexpr uint32_t kStillStride = 4;

  explicit WatchLoop(Host& host) : host_(host) {}
  ~WatchLoop() { stop(); }
  WatchLoop(const WatchLoop&) = delete;
  WatchLoop& operator=(const WatchLoop&) = delete;

  // One pass; tests call it directly instead of starting the thread. `stride`
  // is how many periods the pass stands for, so the display check keeps its
  // pace when the loop wakes less often.
  void tick(uint32_t stride = 1);

  // The cursor has stood still long enough for the long wait.
  bool still() const { return still_ticks_ >= kTicksBeforeStill; }

  void start();
  // Wakes the thread and joins it.
  void stop();

  // The pass-through state the loop last applied; missing counts as true.
  bool cached_pass_through(const std::string& label) const;

 private:
  void check_display();
  void run();

  Host& host_;
  // Sends `payload` as the label's cursor event unless the page has it already.
  void feed_cursor(const std::string& label, std::string payload);

  std::map<std::string, bool, std::less<>> pass_through_;
  // The cursor payload each page was last sent, and the fresh pages' ticks.
  std::map<std::string, std::string, std::less<>> cursor_sent_;
  std::map<std::string, int, std::less<>> fresh_ticks_;
  uint32_t ticks_ = 0;
  uint64_t generation_seen_ = 0;
  int released_ticks_ = 0;
  std::optional<CursorPosition> last_cursor_;
  int still_ticks_ = 0;

  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stop_requested_ = false;
  std::thread thread_;
};

}  // namespace brindlow
