/*
 * Rectangle geometry in pixels, with no state kept between calls. Alpha grids become one rectangle
 * per run of showing cells, and page regions are scaled and rounded outwards to physical pixels.
 * Neither result is clipped to the window or free of overlaps; merge_shape is the step that clips
 * rectangles and makes them disjoint.
 */
#include "host/shape.h"

#include <algorithm>
#include <cmath>

namespace brindlow {

namespace {

// Edges instead of sizes, the far ones exclusive, in 64 bits so that adding a position and a size
// cannot overflow.
struct Span {
  int64_t x0;
  int64_t y0;
  int64_t x1;
  int64_t y1;
};

// Half-open x-intervals, sorted.
using Row = std::vector<std::pair<int64_t, int64_t>>;

void flush(const Row& row, int64_t y0, int64_t y1, std::vector<PixelRect>& out) {
  if (y1 <= y0) return;
  for (auto [x0, x1] : row) {
    out.push_back({static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                   static_cast<int32_t>(y1 - y0)});
  }
}

}  // namespace

std::vector<PixelRect> merge_shape(const std::vector<PixelRect>& rects, int32_t width, int32_t height) {
  std::vector<Span> spans;
  spans.reserve(rects.size());
  for (const PixelRect& r : rects) {
    const Span s{std::max<int64_t>(r.x, 0), std::max<int64_t>(r.y, 0),
                 std::min<int64_t>(int64_t{r.x} + r.w, width), std::min<int64_t>(int64_t{r.y} + r.h, height)};
    // Clamping can cross the edges: x = -10 with w = 5 gives x0 = 0 and x1 = -5, so a rectangle
    // wholly outside is dropped here.
    if (s.x1 > s.x0 && s.y1 > s.y0) spans.push_back(s);
  }
  std::vector<int64_t> ys;
  ys.reserve(spans.size() * 2);
  for (const Span& s : spans) {
    ys.push_back(s.y0);
    ys.push_back(s.y1);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.y0 < b.y0; });

  // Sweep the horizontal bands between successive edges; a band whose
  // intervals equal the one above it extends it instead of starting rectangles.
  std::vector<PixelRect> out;
  Row open;
  int64_t open_y = 0;
  std::vector<const Span*> active;
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {  // the last edge only closes
    const int64_t y0 = ys[i];
    while (next < spans.size() && spans[next].y0 <= y0) active.push_back(&spans[next++]);
    // Every span's top and bottom is an edge in ys, so a span still active after this covers the
    // whole band down to the next edge.
    std::erase_if(active, [&](const Span* s) { return s->y1 <= y0; });
    Row row;
    row.reserve(active.size());
    for (const Span* s : active) row.emplace_back(s->x0, s->x1);
    std::sort(row.begin(), row.end());
    Row merged;
    for (auto [x0, x1] : row) {
      // Touching intervals join too: [0,10) and [10,20) become [0,20).
      if (!merged.empty() && x0 <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, x1);
      } else {
        merged.emplace_back(x0, x1);
      }
    }
    // In a large enough window, 10 by 10 squares at (0,0) and (5,5) give rows [0,10), [0,15) and
    // [5,15), hence three rectangles, split at y = 5 and y = 10. An empty row also differs from
    // the open one, so a vertical gap ends it.
    if (merged != open) {
      flush(open, open_y, y0, out);
      open = std::move(merged);
      open_y = y0;
    }
  }
  if (!ys.empty()) flush(open, open_y, ys.back(), out);
  return out;
}

bool holds_whole_window(const std::vector<HitRect>& regions, double scale, int32_t width, int32_t height) {
  // The negated test catches NaN as well as zero and negative scales; all of them fall back to 1.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  // One region has to cover the window by itself; two halves side by side do not count.
  return std::any_of(regions.begin(), regions.end(), [&](const HitRect& r) {
    return r.w > 0 && r.h > 0 && r.x * scale <= 0 && r.y * scale <= 0 && (r.x + r.w) * scale >= width &&
           (r.y + r.h) * scale >= height;
  });
}

std::vector<PixelRect> alpha_rects(const AlphaGrid& grid, uint8_t threshold, uint32_t grow,
                                   uint8_t shadow_peak) {
  std::vector<PixelRect> out;
  const std::size_t cells = std::size_t{grid.cols} * grid.rows;
  if (grid.cell == 0 || grid.alpha.size() < cells) return out;
  // Without a full set of peaks the brightness test is skipped and alpha alone decides.
  const bool peaks = grid.peak.size() >= cells;
  const int64_t cell = grid.cell;
  const int64_t g = grow;
  for (uint32_t row = 0; row < grid.rows; ++row) {
    const std::size_t first = std::size_t{row} * grid.cols;
    const uint8_t* a = &grid.alpha[first];
    const uint8_t* p = peaks ? &grid.peak[first] : nullptr;
    auto shows = [&](uint32_t col) {
      // A partly transparent cell must also reach shadow_peak in its brightest channel, which
      // leaves out dark shadows; a fully opaque cell counts however dark it is.
      return a[col] >= threshold && (a[col] == 255 || !p || p[col] >= shadow_peak);
    };
    for (uint32_t col = 0; col < grid.cols;) {
      if (!shows(col)) {
        ++col;
        continue;
      }
      uint32_t end = col;
      while (end < grid.cols && shows(end)) ++end;
      // With cell 4 and grow 1, columns 2 to 4 of row 3 give x from 4 to 24 and y from 8 to 20.
      // Growth may push edges below zero or past the grid.
      const int64_t x0 = (int64_t{col} - g) * cell;
      const int64_t y0 = (int64_t{row} - g) * cell;
      const int64_t x1 = (int64_t{end} + g) * cell;
      const int64_t y1 = (int64_t{row} + 1 + g) * cell;
      out.push_back({static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                     static_cast<int32_t>(y1 - y0)});
      col = end;
    }
  }
  return out;
}

std::vector<PixelRect> physical_regions(const std::vector<HitRect>& regions, double scale) {
  std::vector<PixelRect> out;
  for (const HitRect& r : regions) {
    if (!(r.w > 0) || !(r.h > 0)) continue;  // NaN too
    const double x0 = std::floor(r.x * scale), y0 = std::floor(r.y * scale);
    const double x1 = std::ceil((r.x + r.w) * scale), y1 = std::ceil((r.y + r.h) * scale);
    constexpr double kMax = 1 << 24;  // far past any window; keeps the casts defined
    // Written as a negation so that a NaN edge, as an infinite scale can produce, is skipped
    // before the casts.
    if (!(x1 > -kMax && y1 > -kMax && x0 < kMax && y0 < kMax)) continue;
    const double cx0 = std::max(x0, -kMax), cy0 = std::max(y0, -kMax);
    const double cx1 = std::min(x1, kMax), cy1 = std::min(y1, kMax);
    out.push_back({static_cast<int32_t>(cx0), static_cast<int32_t>(cy0), static_cast<int32_t>(cx1 - cx0),
                   static_cast<int32_t>(cy1 - cy0)});
  }
  return out;
}

}  // namespace brindlow
