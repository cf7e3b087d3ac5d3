// Overlays step aside for a full-screen application: the overlay of each
// monitor where a full-screen window shows is hidden and lets the mouse
// through until that window leaves full-screen, goes or is covered. The home
// window's game pauses while any overlay stands aside, a satellite's while it
// does.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_state.h"

namespace brindlow {

using LabelSet = std::set<std::string, std::less<>>;

// Labels of the overlays whose monitor lies under `window`: a monitor counts
// when its centre is inside the window.
LabelSet covered_overlays(const std::vector<OverlayInfo>& overlays, const DesktopRect& window);

// Labels of the overlays that stand aside for `windows` (bottom first): those
// under a full-screen window that no window above it hides for the most part
// (half the monitor or more).
LabelSet overlays_to_step_aside(const std::vector<OverlayInfo>& overlays,
                                const std::vector<DesktopWindow>& windows);

// Whether `label`'s game waits now: the home window's while any overlay
// stands aside, a satellite's while it does. A page that starts meanwhile
// learns it from its window config.
bool game_paused(Host& host, std::string_view label);

// The other programs' windows changed. Then applies the result. Event-loop
// thread.
void on_fullscreen_change(Host& host, std::vector<DesktopWindow> windows);

// Hides and shows overlays to match the last report and the current overlays
// (after a rebuild too), and tells each window when its game should pause or
// go on. Event-loop thread.
void apply_step_aside(Host& host);

}  // namespace brindlow
