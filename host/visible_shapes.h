// Keeps each overlay's visible shape while no compositing manager runs: what
// the page draws (its hit regions, and its alpha sampled a few times a second)
// shows, the desktop shows everywhere else. With a compositor every overlay is
// shown whole and is see-through by itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/app_state.h"

namespace brindlow {

class VisibleShapes {
 public:
  static constexpr std::chrono::milliseconds kSamplePeriod{250};
  static constexpr uint32_t kCell = 8;            // physical px per alpha block
  static constexpr uint32_t kGrowCells = 1;       // room for what moves between samples
  static constexpr uint8_t kAlphaThreshold = 12;  // fainter blocks would only show black
  static constexpr double kRegionMargin = 4;      // CSS px around each hit region

  explicit VisibleShapes(Host& host) : host_(host) {}
  VisibleShapes(const VisibleShapes&) = delete;
  VisibleShapes& operator=(const VisibleShapes&) = delete;

  // Event-loop thread: at start and whenever a compositing manager comes or goes.
  void set_composited(bool composited);
  // Any thread: `label`'s page reported new hit regions.
  void regions_changed(const std::string& label);
  // Event-loop thread: the overlays were rebuilt (new windows, new sizes).
  void layout_changed();

  bool shaping() const { return shaping_.load(std::memory_order_acquire); }

 private:
  void refresh(const std::string& label);
  void refresh_all();
  void sample(uint64_t run);

  Host& host_;
  std::atomic<bool> shaping_{false};
  // Event-loop thread only from here on.
  std::optional<bool> composited_;
  uint64_t sampling_run_ = 0;
  std::map<std::string, std::vector<PixelRect>, std::less<>> drawn_;
  std::map<std::string, std::vector<PixelRect>, std::less<>> applied_;
};

}  // namespace brindlow
