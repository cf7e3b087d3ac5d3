#include "host/visible_shapes.h"

#include <cmath>
#include <iostream>
#include <set>

#include "host/shape.h"

namespace brindlow {

namespace {

constexpr char kNoCompositorLine[] =
    "brindlow: no compositing manager is running, so the overlays cannot be see-through; they show only "
    "what they draw (champions, HUD, menus) on black patches. Start one (for example picom or xcompmgr) "
    "for full transparency.";

}  // namespace

void VisibleShapes::set_composited(bool composited) {
  if (composited_ == composited) return;
  const bool was_shaping = composited_ == false;
  composited_ = composited;
  shaping_.store(!composited, std::memory_order_release);
  ++sampling_run_;  // a chain of samples still queued ends at its next turn
  if (composited) {
    drawn_.clear();
    if (!was_shaping) return;  // at start windows are whole already
    std::set<std::string, std::less<>> labels;
    for (const OverlayInfo& o : host_.state.overlays.get()) labels.insert(o.label);
    for (const auto& [label, rects] : applied_) labels.insert(label);
    applied_.clear();
    for (const std::string& label : labels) (void)host_.platform.set_visible_shape(label, std::nullopt);
    return;
  }
  std::cerr << kNoCompositorLine << '\n';
  refresh_all();
  sample(sampling_run_);
}

void VisibleShapes::regions_changed(const std::string& label) {
  if (!shaping()) return;
  (void)host_.platform.post([this, label] {
    if (!following_.contains(label)) follow(label, sampling_run_);
  });
}

// What the page moves under the pointer may have left the shape, where the
// window no longer paints it: nothing would bring it back until the slow
// sampling. A window that painted nothing since the last look is read afresh.
void VisibleShapes::follow(const std::string& label, uint64_t run) {
  if (run != sampling_run_ || !shaping() || !follows(label)) {
    following_.erase(label);
    painted_.erase(label);
    return;
  }
  following_.insert(label);
  if (painted_.erase(label) == 0) sample_one(label);
  (void)host_.platform.post_after(kFollowGap, [this, label, run] { follow(label, run); });
}

void VisibleShapes::drawn(const std::string& label) {
  if (!shaping()) return;
  if (follows(label)) {
    sample_one(label);
    if (following_.contains(label)) painted_.insert(label);
    return;
  }
  if (cooling_.contains(label)) {
    dirty_.insert(label);
    return;
  }
  if (!queued_.insert(label).second) return;
  // After the drawing that reported it has finished.
  const uint64_t run = sampling_run_;
  (void)host_.platform.post([this, run, label] {
    queued_.erase(label);
    if (run != sampling_run_) return;
    sample_one(label);
    cooling_.insert(label);
    (void)host_.platform.post_after(kSampleGap, [this, run, label] {
      cooling_.erase(label);
      if (run == sampling_run_ && dirty_.erase(label) > 0) drawn(label);
    });
  });
}

std::optional<OverlayInfo> VisibleShapes::entry_of(const std::string& label) const {
  std::optional<OverlayInfo> entry;
  for (OverlayInfo& o : host_.state.overlays.get()) {
    if (o.label == label) entry = std::move(o);
  }
  // Unknown, or the stand-in entry of a layout without monitors: no real size to shape.
  if (!entry || entry->width <= 1 || entry->height <= 1) return std::nullopt;
  return entry;
}

// A drag: the page holds the whole window and a button is down. A modal step
// (the first summon) holds it too, but nothing moves under the pointer there
// and reading every picture would cost for as long as it stays open.
bool VisibleShapes::follows(const std::string& label) const {
  const std::optional<OverlayInfo> entry = entry_of(label);
  if (!entry) return false;
  const bool held = host_.state.hit_regions.read([&](const auto& all) {
    auto it = all.find(label);
    return it != all.end() &&
           holds_whole_window(it->second, entry->scale, static_cast<int32_t>(std::lround(entry->width)),
                              static_cast<int32_t>(std::lround(entry->height)));
  });
  if (!held) return false;
  auto down = host_.platform.any_mouse_button_down();
  return down.ok() && *down.value;
}

void VisibleShapes::layout_changed() {
  if (!shaping()) return;
  // A window may be new, or have a new size: apply every shape again.
  applied_.clear();
  refresh_all();
}

void VisibleShapes::refresh_all() {
  for (const OverlayInfo& o : host_.state.overlays.get()) refresh(o.label);
}

void VisibleShapes::refresh(const std::string& label) {
  if (!shaping()) return;
  const std::optional<OverlayInfo> entry = entry_of(label);
  if (!entry) return;
  const auto width = static_cast<int32_t>(std::lround(entry->width));
  const auto height = static_cast<int32_t>(std::lround(entry->height));
  // Only what the page draws: a hit region it has not drawn would show black,
  // and the whole window would black out the monitor. The mouse reaches a
  // window outside its shape by the pointer's hold (a press, or a crossing).
  std::vector<PixelRect> shape;
  if (auto drawn = drawn_.find(label); drawn != drawn_.end())
    shape = merge_shape(drawn->second, width, height);
  if (auto it = applied_.find(label); it != applied_.end() && it->second == shape) return;
  if (host_.platform.set_visible_shape(label, shape).ok) applied_[label] = std::move(shape);
}

void VisibleShapes::sample_one(const std::string& label) {
  if (auto grid = host_.platform.sample_alpha(label, kCell); grid.ok()) {
    drawn_[label] = alpha_rects(*grid.value, kAlphaThreshold, 0, kShadowPeak);
  } else {
    drawn_.erase(label);
  }
  refresh(label);
}

void VisibleShapes::sample(uint64_t run) {
  if (run != sampling_run_ || !shaping()) return;
  Platform& p = host_.platform;
  std::set<std::string, std::less<>> labels;
  for (const OverlayInfo& o : host_.state.overlays.get()) {
    labels.insert(o.label);
    sample_one(o.label);
  }
  std::erase_if(drawn_, [&](const auto& entry) { return !labels.contains(entry.first); });
  std::erase_if(applied_, [&](const auto& entry) { return !labels.contains(entry.first); });
  (void)p.post_after(kSamplePeriod, [this, run] { sample(run); });
}

}  // namespace brindlow
