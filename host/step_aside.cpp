/*
 * Finds the overlays whose monitor a full-screen window covers in plain view, hides them, brings
 * them back once that ends, and tells pages to pause or go on. A new window list is stored first;
 * apply_step_aside then works out the wanted set and acts only on its difference from the stored
 * one. Pause events and game_paused share one rule, so a page gets the same answer from either.
 */
#include "host/step_aside.h"

#include <algorithm>

#include "host/events.h"

namespace brindlow {

namespace {

// The right and bottom edges are outside, so a centre on the line between two touching windows
// belongs to one of them. An overlay at x 1920, 1920 wide, has its centre at 2880, which a window
// from 0 to 1920 does not contain.
bool contains_centre(const DesktopRect& w, const OverlayInfo& o) {
  const double cx = o.x + o.width / 2;
  const double cy = o.y + o.height / 2;
  return cx >= w.x && cx < static_cast<double>(w.x) + w.width && cy >= w.y &&
         cy < static_cast<double>(w.y) + w.height;
}

// The share of the overlay's monitor that `w` hides.
double hidden_share(const DesktopRect& w, const OverlayInfo& o) {
  const double left = std::max<double>(w.x, o.x);
  const double right = std::min<double>(static_cast<double>(w.x) + w.width, o.x + o.width);
  const double top = std::max<double>(w.y, o.y);
  const double bottom = std::min<double>(static_cast<double>(w.y) + w.height, o.y + o.height);
  const double area = o.width * o.height;
  // Without this test a window apart on both axes would give two negative sides and so a positive
  // share.
  if (right <= left || bottom <= top || area <= 0) return 0;
  return (right - left) * (bottom - top) / area;
}

bool paused_for(const OverlayInfo& o, const LabelSet& aside) {
  return o.is_home ? !aside.empty() : aside.contains(o.label);
}

}  // namespace

bool game_paused(Host& host, std::string_view label) {
  const LabelSet aside = host.state.stepped_aside.get();
  for (const OverlayInfo& o : host.state.overlays.get()) {
    if (o.label == label) return paused_for(o, aside);
  }
  return false;
}

LabelSet covered_overlays(const std::vector<OverlayInfo>& overlays, const DesktopRect& w) {
  LabelSet out;
  for (const OverlayInfo& o : overlays) {
    if (contains_centre(w, o)) out.insert(o.label);
  }
  return out;
}

LabelSet overlays_to_step_aside(const std::vector<OverlayInfo>& overlays,
                                const std::vector<DesktopWindow>& windows) {
  LabelSet out;
  for (const OverlayInfo& o : overlays) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      if (!windows[i].fullscreen || !contains_centre(windows[i].rect, o)) continue;
      // Only windows later in the list lie above this one. Each is judged alone: one covering 960
      // of 1920 px at full height gives 0.5 and hides it, two covering 0.4 each do not.
      const bool hidden =
          std::any_of(windows.begin() + static_cast<std::ptrdiff_t>(i) + 1, windows.end(),
                      [&](const DesktopWindow& above) { return hidden_share(above.rect, o) >= 0.5; });
      if (!hidden) {
        out.insert(o.label);
        break;
      }
    }
  }
  return out;
}

void on_fullscreen_change(Host& host, std::vector<DesktopWindow> windows) {
  host.state.desktop_windows.set(std::move(windows));
  apply_step_aside(host);
}

void apply_step_aside(Host& host) {
  Platform& p = host.platform;
  const std::vector<OverlayInfo> overlays = host.state.overlays.get();
  const LabelSet want = overlays_to_step_aside(overlays, host.state.desktop_windows.get());
  const LabelSet was = host.state.stepped_aside.get();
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

  // Nothing falls, flies or dies where the user cannot watch it.
  for (const OverlayInfo& o : overlays) {
    const bool now = paused_for(o, want);
    // When the set grows from one satellite to two, the home page is paused already and gets no
    // second event.
    if (now == paused_for(o, was)) continue;
    emit_to(p, o.label, event::kStepAside, payload::step_aside(now));
  }
}

}  // namespace brindlow
