/*
 * Checks how windows are cut down to what their pages draw, from the rectangle arithmetic up to a
 * whole run of the host. The plain functions are tested with tables of cases, and merge_shape()
 * also against a pixel count on random input. The Shapes fixture drives a VisibleShapes object
 * through a fake platform that logs each shape call and holds posted and delayed tasks until the
 * test runs them. The order of set_alpha(), drawn(), run_posted() and run_delayed() therefore
 * decides which picture has been read at each check. The last test leaves the wiring to
 * run_host().
 */
#include "host/shape.h"

#include <limits>
#include <random>

#include "host/app.h"
#include "host/tests/host_fixture.h"
#include "host/visible_shapes.h"

namespace brindlow::testing {
namespace {

using Rects = std::vector<PixelRect>;

// Which pixels of a width x height window the rectangles cover, counting overlaps.
std::vector<int> coverage(const Rects& rects, int32_t width, int32_t height) {
  // One counter per pixel, row by row: pixel (x, y) is at y * width + x.
  std::vector<int> c(static_cast<std::size_t>(width) * height, 0);
  for (const PixelRect& r : rects) {
    // The edges are added in 64 bits, since x + w can pass the int32_t range. Clamping to the
    // window keeps the index valid, and a zero or negative size runs no steps.
    for (int64_t y = std::max<int64_t>(r.y, 0); y < std::min<int64_t>(int64_t{r.y} + r.h, height); ++y) {
      for (int64_t x = std::max<int64_t>(r.x, 0); x < std::min<int64_t>(int64_t{r.x} + r.w, width); ++x) {
        ++c[static_cast<std::size_t>(y * width + x)];
      }
    }
  }
  return c;
}

// The window is 20 x 20. Results come in rows from the top, left to right within a row: the
// overlapping pair gives rows 0 to 5 from the first square, 5 to 10 from both (x 0 to 15) and 10
// to 15 from the second. Rows with the same span join again, as the stacked case shows.
TEST(MergeShape, JoinsClipsAndDropsRectangles) {
  // In the "huge" case the first rectangle ends exactly at 0 and covers nothing. The second has
  // its right edge at kMax + 1, which 32 bits can't hold, and is clipped to 1 to 20, hence 19.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    const char* name;
    Rects in;
    Rects out;
  } cases[] = {
      {"an empty page", {}, {}},
      {"overlapping", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 0, 10, 5}, {0, 5, 15, 5}, {5, 10, 10, 5}}},
      {"touching side by side", {{0, 0, 5, 10}, {5, 0, 5, 10}}, {{0, 0, 10, 10}}},
      {"stacked", {{0, 0, 10, 5}, {0, 5, 10, 5}}, {{0, 0, 10, 10}}},
      {"one inside another", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
      {"apart", {{12, 0, 3, 3}, {0, 0, 3, 3}}, {{0, 0, 3, 3}, {12, 0, 3, 3}}},
      {"over the top-left corner", {{-5, -5, 10, 10}}, {{0, 0, 5, 5}}},
      {"over the bottom-right corner", {{15, 15, 10, 10}}, {{15, 15, 5, 5}}},
      {"outside the window", {{30, 0, 5, 5}, {0, -9, 5, 9}}, {}},
      {"no area", {{1, 1, 0, 5}, {1, 1, 5, -2}}, {}},
      {"huge", {{-kMax, -kMax, kMax, kMax}, {1, 1, kMax, kMax}}, {{1, 1, 19, 19}}},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_shape(c.in, 20, 20), c.out) << c.name;
}

TEST(MergeShape, CoversExactlyTheUnionWithoutOverlaps) {
  constexpr int32_t kW = 40;
  constexpr int32_t kH = 30;
  // A fixed seed repeats the same rectangles on each run, so a failing round can be run again.
  std::mt19937 rng(7);
  // The ranges reach past all four edges of the 40 x 30 window, and the sizes include zero and
  // negative ones, so clipping and dropping are exercised along with overlaps.
  std::uniform_int_distribution<int32_t> pos(-10, 45);
  std::uniform_int_distribution<int32_t> size(-2, 25);
  std::uniform_int_distribution<int> count(0, 12);
  for (int round = 0; round < 300; ++round) {
    Rects in(static_cast<std::size_t>(count(rng)));
    for (PixelRect& r : in) r = {pos(rng), pos(rng), size(rng), size(rng)};
    const Rects out = merge_shape(in, kW, kH);
    const std::vector<int> want = coverage(in, kW, kH);
    const std::vector<int> got = coverage(out, kW, kH);
    for (std::size_t i = 0; i < want.size(); ++i) {
      // The input may cover a pixel many times, but the output must cover it exactly once: a 2
      // would mean that two resulting rectangles overlap, a 0 that a pixel was lost.
      ASSERT_EQ(got[i], want[i] > 0 ? 1 : 0) << "round " << round << " pixel " << i;
    }
  }
}

// The window is 100 x 50 physical pixels, while regions are in page units: 50 x 25 fills it at
// scale 2 and only a quarter of it at scale 1. One missing row or column is enough to say no.
TEST(HoldsWholeWindow, OnlyARegionOverEveryPixelCounts) {
  const struct {
    const char* name;
    std::vector<HitRect> in;
    double scale;
    bool whole;
  } cases[] = {
      {"no regions", {}, 1, false},
      {"the whole window among others", {{10, 10, 5, 5}, {0, 0, 100, 50}}, 1, true},
      {"past every edge", {{-3, -3, 200, 90}}, 1, true},
      {"one pixel short", {{0, 0, 100, 49}}, 1, false},
      {"most of it", {{1, 0, 99, 50}}, 1, false},
      {"the whole window at scale 2", {{0, 0, 50, 25}}, 2, true},
      {"the same region at scale 1", {{0, 0, 50, 25}}, 1, false},
      {"no area", {{0, 0, 100, 0}}, 1, false},
      {"an unusable scale counts as 1", {{0, 0, 100, 50}}, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(holds_whole_window(c.in, c.scale, 100, 50), c.whole) << c.name;
}

TEST(PhysicalRegions, ScaledRoundedOutwardsEmptyOnesDropped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The edges are rounded, not the size: 0.75 goes down to 0 and 2.25 up to 3, giving a width of
  // 3. Regions with a NaN or without area are dropped, and an enormous size is capped at 1 << 24
  // so that it fits an integer.
  struct Case {
    std::vector<HitRect> regions;
    double scale;
    std::vector<PixelRect> expected;
  } cases[] = {
      {{{10, 20, 30, 40}}, 1, {{10, 20, 30, 40}}},
      {{{10, 20, 30, 40}}, 2, {{20, 40, 60, 80}}},
      {{{0.5, 0.5, 1, 1}}, 1.5, {{0, 0, 3, 3}}},    // 0.75 .. 2.25
      {{{-5, -5, 10, 10}}, 1, {{-5, -5, 10, 10}}},  // past the edge: the window clips
      {{{1, 1, 0, 5}, {1, 1, -3, 5}, {nan, 0, 4, 4}, {0, 0, nan, 4}}, 1, {}},
      {{{0, 0, 1e30, 1e30}}, 1, {{0, 0, 1 << 24, 1 << 24}}},
  };
  for (const Case& c : cases) EXPECT_EQ(physical_regions(c.regions, c.scale), c.expected);
}

TEST(AlphaRects, BlocksThatReachTheThresholdGrowAndJoinInRuns) {
  // Blocks of 8 pixels, 4 across and 3 down, one alpha value each.
  AlphaGrid grid{8,
                 4,
                 3,
                 {0, 20, 20, 0,  //
                  0, 0, 0, 5,    //
                  0, 0, 0, 255},
                 {}};
  // Blocks 1 and 2 of the top row reach 10 and join into one run from x 8 to 24.
  EXPECT_EQ(alpha_rects(grid, 10, 0), (Rects{{8, 0, 16, 8}, {24, 16, 8, 8}}));
  // Growing by one block adds 8 pixels on each side, so {8, 0, 16, 8} becomes {0, -8, 32, 24}. The
  // results may overlap and leave the window.
  EXPECT_EQ(alpha_rects(grid, 10, 1), (Rects{{0, -8, 32, 24}, {16, 8, 24, 24}}));
  // The 5 now counts as well. It sits directly above the 255 but stays a rectangle of its own,
  // since runs join along a row only.
  EXPECT_EQ(alpha_rects(grid, 5, 0), (Rects{{8, 0, 16, 8}, {24, 8, 8, 8}, {24, 16, 8, 8}}));
  // Nothing drawn, one value for twelve blocks, and blocks without size: each gives no rectangles
  // at all.
  const AlphaGrid blank{8, 4, 3, std::vector<uint8_t>(12, 0), {}};
  const AlphaGrid short_grid{8, 4, 3, {255}, {}};
  const AlphaGrid no_cell{0, 4, 3, std::vector<uint8_t>(12, 255), {}};
  for (const AlphaGrid& g : {blank, short_grid, no_cell}) EXPECT_EQ(alpha_rects(g, 10, 1), Rects{});
}

TEST(AlphaRects, ATranslucentDarkBlockIsAShadowAndStaysOut) {
  // A shadow, a translucent colour, opaque black, a dark shade, a shadow again.
  AlphaGrid grid{1, 5, 1, {150, 150, 255, 150, 200}, {0, 90, 0, 3, 0}};
  // Blocks 0 and 4 are translucent and their peak of 0 is below the last argument, 1, so they stay
  // out. Block 2 has the same peak but is opaque, and blocks 1 and 3 have peaks of 90 and 3, so
  // the run goes from 1 to 3.
  EXPECT_EQ(alpha_rects(grid, 128, 0, 1), (Rects{{1, 0, 3, 1}}));
  grid.peak.clear();  // unknown: alpha alone decides
  EXPECT_EQ(alpha_rects(grid, 128, 0, 1), (Rects{{0, 0, 5, 1}}));
}

// Two monitors: "main" 200 x 100 and overlay-1 160 x 80 at scale 2.
class Shapes : public HostTest {
 protected:
  Shapes() {
    // Set before layout(), because a rebuild of the windows reaches the shapes through this
    // pointer.
    host.shapes = &shapes;
    layout({mon(0, 0, 200, 100), mon(200, 0, 160, 80, 2.0)});
    fake.set_window_scale("overlay-1", 2.0);
    // Forgets the calls made during setup, so that a test sees only its own.
    fake.clear_shape_calls();
  }

  // Without a compositor, the line to standard error returned.
  std::string lose_compositor() {
    ::testing::internal::CaptureStderr();
    shapes.set_composited(false);
    return ::testing::internal::GetCapturedStderr();
  }

  // Two levels of "nothing" to keep apart: an empty outer optional means the window was never
  // shaped, an empty inner one that it is shown whole. An empty list of rectangles shows none of
  // it.
  std::optional<std::optional<Rects>> last_shape(const std::string& label) const {
    std::optional<std::optional<Rects>> last;
    for (const auto& call : fake.shape_calls()) {
      if (call.label == label) last = call.rects;
    }
    return last;
  }

  VisibleShapes shapes{host};
};

TEST_F(Shapes, WithACompositorNothingIsShaped) {
  shapes.set_composited(true);
  ASSERT_TRUE(call("main", "update_hit_regions", R"({"regions":[{"x":10,"y":10,"w":20,"h":20}]})").ok);
  // Reporting regions must leave nothing behind here: no read waiting, no sampling timer and no
  // shape call.
  EXPECT_EQ(fake.pending_tasks(), 0u);
  EXPECT_EQ(fake.pending_delayed(), 0u);
  EXPECT_TRUE(fake.shape_calls().empty());
}

TEST_F(Shapes, WithoutOneEachOverlayShowsWhatItsPageDraws) {
  ASSERT_TRUE(call("main", "update_hit_regions", R"({"regions":[{"x":10,"y":20,"w":30,"h":40}]})").ok);
  const std::string err = lose_compositor();
  EXPECT_NE(err.find("no compositing manager"), std::string::npos);
  // One line for the whole host, although two windows lose their compositor.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // A hit region the page has not drawn (yet) would only show black.
  EXPECT_EQ(last_shape("main"), Rects{});
  EXPECT_EQ(last_shape("overlay-1"), Rects{}) << "an empty page shows nothing";

  // Each picture the page puts on screen is read once its drawing is over.
  auto picture = [](std::size_t at) {
    std::vector<uint8_t> a(200 * 100, 0);
    a[at] = 255;
    return AlphaGrid{1, 200, 100, a, {}};
  };
  fake.set_alpha("main", picture(5 * 200 + 20));
  shapes.drawn("main");
  EXPECT_EQ(last_shape("main"), Rects{}) << "not while the window is drawing";
  fake.run_posted();
  EXPECT_EQ(last_shape("main"), (Rects{{20, 5, 1, 1}}));

  // Pictures close together are read once more when the gap ends, not each.
  fake.set_alpha("main", picture(7 * 200 + 30));
  shapes.drawn("main");
  shapes.drawn("main");
  fake.run_posted();
  // The read just before opened the gap, so the new picture must wait even though the posted tasks
  // have run.
  EXPECT_EQ(last_shape("main"), (Rects{{20, 5, 1, 1}}));
  const std::size_t calls = fake.shape_calls().size();
  fake.run_delayed();
  fake.run_posted();
  EXPECT_EQ(last_shape("main"), (Rects{{30, 7, 1, 1}}));
  // Two reports within the gap end in a single further shape call.
  EXPECT_EQ(fake.shape_calls().size(), calls + 1);

  // The slow sampling is a safety net for a picture that went unreported.
  fake.set_alpha("main", std::nullopt);
  // No drawn() comes before this, so only the sampling can notice the change.
  fake.run_delayed();
  EXPECT_EQ(last_shape("main"), Rects{}) << "a page that can't be read shows nothing";
}

TEST_F(Shapes, ACompositorShowsEveryWindowWholeAgainAndStopsSampling) {
  ASSERT_TRUE(call("main", "update_hit_regions", R"({"regions":[{"x":10,"y":20,"w":30,"h":40}]})").ok);
  (void)lose_compositor();
  fake.clear_shape_calls();
  shapes.set_composited(true);
  const std::vector<FakePlatform::ShapeCall> whole{{"main", std::nullopt}, {"overlay-1", std::nullopt}};
  EXPECT_EQ(fake.shape_calls(), whole);
  fake.clear_shape_calls();
  // Runs the sampling task left over from before. It must neither shape a window nor arm itself
  // again, which the empty queue below confirms.
  fake.run_delayed();
  ASSERT_TRUE(call("main", "update_hit_regions", R"({"regions":[]})").ok);
  fake.run_posted();
  EXPECT_TRUE(fake.shape_calls().empty());
  EXPECT_EQ(fake.pending_delayed(), 0u);

  // And back: one line again, and one sampling chain, not two.
  EXPECT_NE(lose_compositor(), "");
  // Repeating the state already in force must not start a second chain of samples.
  shapes.set_composited(false);
  EXPECT_EQ(fake.pending_delayed(), 1u);
}

TEST_F(Shapes, AWindowHoldingTheMouseIsCutToEachPictureAndNeverShowsWhole) {
  (void)lose_compositor();
  auto picture = [](int32_t x) {
    std::vector<uint8_t> a(200 * 100, 0);
    a[static_cast<std::size_t>(50 * 200 + x)] = 255;
    return AlphaGrid{1, 200, 100, a, {}};
  };
  // A modal step holds the whole window too, with nothing dragged: pictures
  // are read after their drawing, as at any other time.
  fake.set_alpha("main", picture(10));
  ASSERT_TRUE(call("main", "update_hit_regions", R"({"regions":[{"x":0,"y":0,"w":200,"h":100}]})").ok);
  fake.run_posted();
  shapes.drawn("main");
  EXPECT_EQ(last_shape("main"), Rects{});
  fake.run_posted();
  EXPECT_EQ(last_shape("main"), (Rects{{10, 50, 1, 1}}));
  fake.let_time_pass();
  fake.run_posted();

  // A champion carried in from the next monitor holds the whole window for
  // its continued drag under the held button; it moves with every picture.
  host.state.crossing.set(true);
  fake.set_buttons_down(true);
  fake.set_alpha("main", picture(20));
  ASSERT_TRUE(call("main", "update_hit_regions", R"({"regions":[{"x":0,"y":0,"w":200,"h":100}]})").ok);
  fake.run_posted();
  EXPECT_EQ(last_shape("main"), (Rects{{20, 50, 1, 1}})) << "read as soon as the drag holds the window";
  // Looks for a waiting task with exactly the follow delay, which tells it from the slow sampling.
  // The queue is read afresh on each use.
  auto looks_again = [&] {
    const std::vector<uint32_t> delays = fake.delayed_tasks();
    const auto gap = static_cast<uint32_t>(VisibleShapes::kFollowGap.count());
    return std::find(delays.begin(), delays.end(), gap) != delays.end();
  };
  EXPECT_TRUE(looks_again()) << "what moves out of the shape is no longer painted: it is read afresh";
  for (int32_t x : {30, 50, 70}) {
    fake.set_alpha("main", picture(x));
    // No run_posted() follows: during the drag the shape has to be set inside drawn() itself.
    shapes.drawn("main");
    EXPECT_EQ(last_shape("main"), (Rects{{x, 50, 1, 1}})) << "the picture at " << x << ", before it shows";
  }
  EXPECT_EQ(fake.pending_tasks(), 0u);
  const Rects whole{{0, 0, 200, 100}};
  // Covers each call since the fixture cleared its log, for both windows: neither an unshaped
  // window nor a rectangle over all of it may appear, even for a moment.
  for (const auto& c : fake.shape_calls()) {
    EXPECT_TRUE(c.rects.has_value() && *c.rects != whole) << "the monitor would go black";
  }

  // Dropped: pictures are read after their drawing again, at most every gap.
  ASSERT_TRUE(call("main", "update_hit_regions", R"({"regions":[{"x":60,"y":40,"w":20,"h":20}]})").ok);
  host.state.crossing.set(false);
  fake.set_buttons_down(false);
  fake.set_alpha("main", picture(90));
  shapes.drawn("main");
  // Still the last picture of the drag: the read is posted again and no longer made inside
  // drawn().
  EXPECT_EQ(last_shape("main"), (Rects{{70, 50, 1, 1}}));
  fake.run_posted();
  EXPECT_EQ(last_shape("main"), (Rects{{90, 50, 1, 1}}));
  fake.run_delayed();
  fake.run_posted();
  // The quick repeat must end with the drag and not arm itself again.
  EXPECT_FALSE(looks_again());
}

TEST_F(Shapes, ARebuildShapesNewWindowsAndForgetsRetiredOnes) {
  (void)lose_compositor();
  fake.clear_shape_calls();
  layout({mon(0, 0, 200, 100), mon(200, 0, 160, 80), mon(360, 0, 100, 100)});
  EXPECT_EQ(last_shape("overlay-2"), Rects{});
  EXPECT_EQ(last_shape("main"), Rects{}) << "every window again: it may be new or resized";
  fake.clear_shape_calls();
  layout({mon(0, 0, 200, 100)});
  // Lets the sampling run once more with overlay-1 and overlay-2 gone; a label still remembered
  // would show up in the log.
  fake.run_delayed();
  for (const auto& c : fake.shape_calls()) EXPECT_EQ(c.label, "main");
}

TEST(RunHostShapes, FollowsTheCompositorFromStartToEnd) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0, 200, 100)});
  // Set before run_host(), so the host has to find the compositor missing at its start and not
  // through a change.
  fake.set_composited(false);
  std::vector<FakePlatform::ShapeCall> seen;
  fake.set_script([&](FakePlatform& f) {
    // Copies the calls made at startup, then clears the log. What remains after the run is the
    // answer to the change alone, and shutting down must add nothing to it.
    seen = f.shape_calls();
    f.clear_shape_calls();
    f.change_compositing(true);
    f.request_exit(0);
  });
  ::testing::internal::CaptureStderr();
  const int code = run_host(fake, icon_only_assets());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_NE(err.find("no compositing manager"), std::string::npos);
  EXPECT_EQ(seen, (std::vector<FakePlatform::ShapeCall>{{"main", Rects{}}}));
  EXPECT_EQ(fake.shape_calls(), (std::vector<FakePlatform::ShapeCall>{{"main", std::nullopt}}));
}

}  // namespace
}  // namespace brindlow::testing
