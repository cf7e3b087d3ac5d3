// Overlays step aside for a full-screen application: the overlay of each
// monitor it covers is hidden and lets the mouse through until it leaves
// full-screen, and the home window's game pauses meanwhile.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/app_state.h"

namespace brindlow {

// Labels of the overlays whose monitor lies under `window`: a monitor counts
// when its centre is inside the window.
std::set<std::string, std::less<>> covered_overlays(const std::vector<OverlayInfo>& overlays,
                                                    const DesktopRect& window);

// The active window is now full-screen over `window`, or nothing is. Then
// applies the result. Event-loop thread.
void on_fullscreen_change(Host& host, std::optional<DesktopRect> window);

// Hides and shows overlays to match the last full-screen report and the
// current overlays (after a rebuild too), and tells the home window when its
// game should pause or go on. Event-loop thread.
void apply_step_aside(Host& host);

}  // namespace brindlow
