// One overlay window per monitor, the neighbour rule and the window role.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_state.h"

namespace brindlow {

struct Neighbors {
  std::optional<std::string> left;
  std::optional<std::string> right;
  bool operator==(const Neighbors&) const = default;
};

// Answer of `get_window_config`.
struct WindowRole {
  std::string label;
  bool is_home = true;
  Neighbors neighbors;
  // Every satellite present now: the home page learns which champions left on
  // one can stand there again at start.
  std::vector<std::string> satellites;
  bool operator==(const WindowRole&) const = default;
};

// Nearest overlay on each side among those that overlap `entry` vertically;
// a 2-pixel overlap still counts as side by side.
Neighbors find_neighbors(const std::vector<OverlayInfo>& overlays, const OverlayInfo& entry);

WindowRole get_window_config(const AppState& state, std::string_view caller);

// "overlay-" plus the monitor's index in the shell's list.
std::string satellite_label(std::size_t monitor_index);
bool is_satellite_label(std::string_view label);
// Every overlay window, the home window included, is built from these.
WindowOptions overlay_window_options(std::string label);

// How long a satellite whose monitor went away lives on after `recall`, so its
// page can send its champions home.
inline constexpr uint32_t kRetireGraceMs = 1000;

// Covers every monitor with an overlay, retires stale satellites, publishes
// the new list and the layout it was built for, and broadcasts `reconfigure`.
// Event-loop thread only.
void rebuild_overlays(Host& host);

// A window manager may move or resize an overlay behind the host's back (a
// monitor unplugged and plugged back within a moment). After a rebuild the
// overlays are looked at every kSettleGap, and the layout read again, until
// all of them have sat on their monitors kSettledChecks times in a row, at
// most kSettleChecks times.
inline constexpr std::chrono::milliseconds kSettleGap{100};
inline constexpr int kSettledChecks = 3;
inline constexpr int kSettleChecks = 50;

// Whether the display server has every overlay exactly on its monitor. Any thread.
bool overlays_in_place(Host& host);
// Event-loop thread. Places again every overlay the display server does not
// have exactly on its monitor; returns how many there were.
std::size_t place_strays(Host& host);
// Event-loop thread. Starts the checks above (ending any still under way).
void settle_overlays(Host& host);

// Key of a monitor layout: changes with any position, size or scale factor.
std::string display_signature(const std::vector<Monitor>& monitors);

}  // namespace brindlow
