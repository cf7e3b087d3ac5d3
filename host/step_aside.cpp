#include "host/step_aside.h"

#include "host/events.h"

namespace brindlow {

std::set<std::string, std::less<>> covered_overlays(const std::vector<OverlayInfo>& overlays,
                                                    const DesktopRect& w) {
  std::set<std::string, std::less<>> out;
  for (const OverlayInfo& o : overlays) {
    const double cx = o.x + o.width / 2;
    const double cy = o.y + o.height / 2;
    if (cx >= w.x && cx < static_cast<double>(w.x) + w.width && cy >= w.y &&
        cy < static_cast<double>(w.y) + w.height) {
      out.insert(o.label);
    }
  }
  return out;
}

void on_fullscreen_change(Host& host, std::optional<DesktopRect> window) {
  host.state.fullscreen.set(window);
  apply_step_aside(host);
}

void apply_step_aside(Host& host) {
  Platform& p = host.platform;
  const std::optional<DesktopRect> fs = host.state.fullscreen.get();
  std::set<std::string, std::less<>> want;
  if (fs) want = covered_overlays(host.state.overlays.get(), *fs);
  const std::set<std::string, std::less<>> was = host.state.stepped_aside.get();
  if (want == was) return;

  // Click-through first, so nothing is caught while it goes or comes back.
  for (const std::string& label : want) {
    if (was.contains(label)) continue;
    (void)p.set_ignore_mouse(label, true);
    (void)p.set_shown(label, false);
  }
  for (const std::string& label : was) {
    if (want.contains(label)) continue;
    (void)p.set_ignore_mouse(label, true);
    (void)p.set_shown(label, true);
  }
  host.state.stepped_aside.set(want);
  // The watch loop switches the shown overlays by their regions again.
  host.overlay_generation.fetch_add(1, std::memory_order_release);
  host.wake_watch();

  if (want.empty() != was.empty()) {
    Json paused = {{"paused", !want.empty()}};
    emit_to(p, host.state.home_label.get(), event::kStepAside, to_json_text(paused));
  }
}

}  // namespace brindlow
