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
  (void)host_.platform.post([this, label] { refresh(label); });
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
  Platform& p = host_.platform;
  std::optional<OverlayInfo> entry;
  for (OverlayInfo& o : host_.state.overlays.get()) {
    if (o.label == label) entry = std::move(o);
  }
  // Unknown, or the stand-in entry of a layout without monitors: no real size to shape.
  if (!entry || entry->width <= 1 || entry->height <= 1) return;
  const auto width = static_cast<int32_t>(std::lround(entry->width));
  const auto height = static_cast<int32_t>(std::lround(entry->height));
  double scale = entry->scale;
  if (auto sf = p.scale_factor(label); sf.ok()) scale = *sf.value;

  const std::vector<HitRect> regions = host_.state.hit_regions.read([&](const auto& all) {
    auto it = all.find(label);
    return it == all.end() ? std::vector<HitRect>{} : it->second;
  });
  // A champion carried in from another monitor holds the whole window for
  // its continued drag; the mouse only reaches a window inside its shape.
  const bool carried = host_.state.crossing.get();
  std::vector<PixelRect> rects = region_rects(regions, scale, width, height, kRegionMargin, carried);
  if (auto drawn = drawn_.find(label); drawn != drawn_.end()) {
    rects.insert(rects.end(), drawn->second.begin(), drawn->second.end());
  }
  std::vector<PixelRect> shape = merge_shape(rects, width, height);
  if (auto it = applied_.find(label); it != applied_.end() && it->second == shape) return;
  if (p.set_visible_shape(label, shape).ok) applied_[label] = std::move(shape);
}

void VisibleShapes::sample(uint64_t run) {
  if (run != sampling_run_ || !shaping()) return;
  Platform& p = host_.platform;
  std::set<std::string, std::less<>> labels;
  for (const OverlayInfo& o : host_.state.overlays.get()) {
    labels.insert(o.label);
    if (auto grid = p.sample_alpha(o.label, kCell); grid.ok()) {
      drawn_[o.label] = alpha_rects(*grid.value, kAlphaThreshold, kGrowCells);
    } else {
      drawn_.erase(o.label);
    }
    refresh(o.label);
  }
  std::erase_if(drawn_, [&](const auto& entry) { return !labels.contains(entry.first); });
  std::erase_if(applied_, [&](const auto& entry) { return !labels.contains(entry.first); });
  (void)p.post_after(kSamplePeriod, [this, run] { sample(run); });
}

}  // namespace brindlow
