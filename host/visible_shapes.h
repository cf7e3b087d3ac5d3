// Keeps each overlay's visible shape while no compositing manager runs: what
// the page draws shows, the desktop shows everywhere else. The shape is read
// from the page's own pixels after each picture it puts on screen, so nothing
// stands black where the page draws nothing. With a compositor every overlay
// is shown whole and is see-through by itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/app_state.h"

namespace brindlow {

class VisibleShapes {
 public:
  // A picture is read at most this often per window; later ones wait.
  static constexpr std::chrono::milliseconds kSampleGap{40};
  // A safety net for a picture whose drawing was not reported.
  static constexpr std::chrono::milliseconds kSamplePeriod{1000};
  // A window that holds the mouse is painted only where its shape already
  // reaches: one that painted nothing for this long is read afresh.
  static constexpr std::chrono::milliseconds kFollowGap{50};
  static constexpr uint32_t kCell = 1;  // physical px: the shape follows every pixel drawn
  // Fainter pixels would show darker than they are meant to (nothing blends
  // them with the desktop): the faint edges of what is drawn stay out.
  static constexpr uint8_t kAlphaThreshold = 128;
  // A translucent pixel with no colour at all is a shadow, which would only
  // show as black.
  static constexpr uint8_t kShadowPeak = 1;

  explicit VisibleShapes(Host& host) : host_(host) {}
  VisibleShapes(const VisibleShapes&) = delete;
  VisibleShapes& operator=(const VisibleShapes&) = delete;

  // Event-loop thread: at start and whenever a compositing manager comes or goes.
  void set_composited(bool composited);
  // Any thread: `label`'s page reported new hit regions.
  void regions_changed(const std::string& label);
  // Event-loop thread: the overlays were rebuilt (new windows, new sizes).
  void layout_changed();
  // Event-loop thread: `label` put a new picture of its page on screen. While
  // something is dragged there (its page holds the whole window and a button
  // is down: a champion or a menu moved, a crossing's continued drag) the shape
  // is cut to each picture before it shows, so what moves under the pointer is
  // never cut off; otherwise pictures are read at most every kSampleGap.
  void drawn(const std::string& label);

  bool shaping() const { return shaping_.load(std::memory_order_acquire); }

 private:
  void refresh(const std::string& label);
  // The overlay's entry, when it has a real size to shape.
  std::optional<OverlayInfo> entry_of(const std::string& label) const;
  bool follows(const std::string& label) const;
  void follow(const std::string& label, uint64_t run);
  void refresh_all();
  void sample(uint64_t run);
  // Reads one window's picture and reshapes it.
  void sample_one(const std::string& label);

  Host& host_;
  std::atomic<bool> shaping_{false};
  // Event-loop thread only from here on.
  std::optional<bool> composited_;
  uint64_t sampling_run_ = 0;
  std::map<std::string, std::vector<PixelRect>, std::less<>> drawn_;
  std::map<std::string, std::vector<PixelRect>, std::less<>> applied_;
  // Windows whose reading is queued; read within the last gap; drawn again
  // within it (read when it ends).
  std::set<std::string, std::less<>> queued_;
  std::set<std::string, std::less<>> cooling_;
  std::set<std::string, std::less<>> dirty_;
  // Windows that hold the mouse and are read at least every kFollowGap, and
  // those of them that painted since the last look.
  std::set<std::string, std::less<>> following_;
  std::set<std::string, std::less<>> painted_;
};

}  // namespace brindlow
