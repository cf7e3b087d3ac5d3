// Turning what a page draws into a window's visible shape: used when no
// compositing manager runs, so whatever the shape leaves out shows the
// desktop instead of black. Pure: no shell here.
#pragma once

#include <cstdint>
#include <vector>

#include "host/app_state.h"
#include "host/platform.h"

namespace brindlow {

// Disjoint rectangles covering the union of `rects` clipped to a window of
// `width` x `height` pixels; touching rectangles are joined. Empty when
// nothing is left.
std::vector<PixelRect> merge_shape(const std::vector<PixelRect>& rects, int32_t width, int32_t height);

// Whether one of a page's hit regions (CSS px) covers the whole window of
// `width` x `height` physical px at `scale`: the page holds the mouse for a
// drag or a modal step.
bool holds_whole_window(const std::vector<HitRect>& regions, double scale, int32_t width, int32_t height);

// A page's hit regions (CSS px) in its window's physical pixels at `scale`,
// rounded outwards so no touchable pixel is left out; empty ones dropped.
std::vector<PixelRect> physical_regions(const std::vector<HitRect>& regions, double scale);

// The blocks of `grid` whose mean alpha reaches `threshold`, each grown by
// `grow` blocks on every side, in physical pixels (not clipped). A block that
// is not opaque and whose known peak stays below `shadow_peak` is a shadow
// and left out.
std::vector<PixelRect> alpha_rects(const AlphaGrid& grid, uint8_t threshold, uint32_t grow,
                                   uint8_t shadow_peak = 0);

}  // namespace brindlow
