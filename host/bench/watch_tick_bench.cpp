// One watch-loop tick over 4 overlays with 16 regions each, on a platform
// whose calls do nothing, so only the host's own work is measured.
#include <benchmark/benchmark.h>

#include "host/watch_loop.h"

namespace brindlow {
namespace {

// Implements the Platform interface with immediate fixed answers, so the tick's time is not mixed
// with window-system calls. Only cursor and buttons_down are adjustable.
class NoopPlatform final : public Platform {
 public:
  // The overlays are 1920 wide and side by side, so x = 2500 lies in the one spanning 1920 to
  // 3840, 580 physical pixels from its left edge. At scale 1.25 that is the page point (464, 560),
  // above the regions, which start at y = 800.
  CursorPosition cursor{2500, 700};
  bool buttons_down = false;

  Result<int> run(const ShellConfig&, ShellHooks) override { return Result<int>::of(0); }
  void request_exit(int) override {}
  bool on_event_loop_thread() const override { return true; }
  Status post(std::function<void()>) override { return {}; }
  Status post_after(std::chrono::milliseconds, std::function<void()>) override { return {}; }
  bool composited() override { return true; }
  Status set_visible_shape(std::string_view, const std::optional<std::vector<PixelRect>>&) override {
    return {};
  }
  Result<AlphaGrid> sample_alpha(std::string_view, uint32_t) override {
    return Result<AlphaGrid>::failure("none");
  }
  bool has_window(std::string_view) override { return true; }
  std::vector<std::string> window_labels() override { return {}; }
  Status create_window(const WindowOptions&) override { return {}; }
  Status set_position(std::string_view, int32_t, int32_t) override { return {}; }
  Status set_size(std::string_view, uint32_t, uint32_t) override { return {}; }
  Status set_always_on_top(std::string_view, bool) override { return {}; }
  Status set_visible_on_all_workspaces(std::string_view, bool) override { return {}; }
  Status set_ignore_mouse(std::string_view, bool) override { return {}; }
  Status destroy_window(std::string_view) override { return {}; }
  Result<double> scale_factor(std::string_view) override { return Result<double>::of(1.25); }
  // Derives the position from the label's last digit: "overlay-2" gives 3840, the same x that
  // BM_WatchTick stores for it. This holds for single-digit, non-empty labels, so more than ten
  // overlays would need another scheme.
  Result<PhysicalPosition> outer_position(std::string_view label) override {
    return Result<PhysicalPosition>::of({static_cast<int32_t>(1920 * (label.back() - '0')), 0});
  }
  Result<std::vector<Monitor>> available_monitors(std::string_view) override {
    return Result<std::vector<Monitor>>::of({});
  }
  Result<std::optional<Monitor>> primary_monitor(std::string_view) override {
    return Result<std::optional<Monitor>>::of({});
  }
  Result<std::optional<Monitor>> current_monitor(std::string_view) override {
    return Result<std::optional<Monitor>>::of({});
  }
  Result<CursorPosition> cursor_position() override { return Result<CursorPosition>::of(cursor); }
  Result<bool> any_mouse_button_down() override { return Result<bool>::of(buttons_down); }
  Status release_pointer() override { return {}; }
  Status emit_to(std::string_view, std::string_view, std::string_view payload) override {
    // Keeps the compiler from discarding the payload as unused, since building it is part of the
    // work being measured.
    benchmark::DoNotOptimize(payload.data());
    return {};
  }
  Status emit_all(std::string_view, std::string_view) override { return {}; }
  Status emit_latest(std::string_view label, std::string_view event, std::string_view payload) override {
    // Forwarded so that payloads sent this way are kept from being optimized out too.
    return emit_to(label, event, payload);
  }
  Status register_shortcut(const Shortcut&, std::function<void(ShortcutState)>) override { return {}; }
  Status unregister_shortcut(const Shortcut&) override { return {}; }
  Status create_tray(const TrayConfig&) override { return {}; }
};

// The setup stays outside the timed loop. Overlays and regions use the same labels, which is what
// ties a set of regions to its window.
void BM_WatchTick(benchmark::State& bench) {
  NoopPlatform platform;
  Host host(platform);
  std::vector<OverlayInfo> overlays;
  std::map<std::string, std::vector<HitRect>, std::less<>> regions;
  for (int i = 0; i < 4; ++i) {
    const std::string label = i == 0 ? "overlay-0" : "overlay-" + std::to_string(i);
    // The values follow the field order of OverlayInfo: label, x, y, width, height, scale,
    // is_home. Reordering that struct would silently shift these numbers.
    overlays.push_back({label, 1920.0 * i, 0, 1920, 1080, 1.25, i == 0});
    for (int r = 0; r < 16; ++r) regions[label].push_back({100.0 * r, 800, 60, 40});
  }
  host.state.overlays.set(overlays);
  host.state.hit_regions.set(regions);
  // The cursor is over the third overlay, clear of its regions: a full scan.
  WatchLoop loop(host);
  // The loop's start() is not called; ticks run directly on the benchmark's thread. One WatchLoop
  // serves the whole run, so what it keeps from one tick carries into the next, and the cursor
  // stands still throughout.
  for (auto _ : bench) loop.tick();
}
BENCHMARK(BM_WatchTick);

}  // namespace
}  // namespace brindlow

// Supplies main(), which runs the benchmarks registered with BENCHMARK, so this program must not
// define its own.
BENCHMARK_MAIN();
