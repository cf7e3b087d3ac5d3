// The state shared by the event loop, the bridge and the watch loop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/platform.h"

namespace brindlow {

// The home window: created by the shell from the configuration, kept for the
// whole run, and the overlay of the primary monitor.
inline constexpr char kHomeLabel[] = "main";

// One overlay window; geometry in physical pixels, copied from its monitor.
struct OverlayInfo {
  std::string label;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double scale = 1;
  bool is_home = false;
  bool operator==(const OverlayInfo&) const = default;
};

// A rectangle where a window captures the mouse, in its page's CSS pixels.
struct HitRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  bool operator==(const HitRect&) const = default;
};

// A value behind its own lock. An update that throws midway leaves the lock
// unusable: from then on the value reads as its initial value and every later
// update is dropped.
template <class T>
class Guarded {
 public:
  explicit Guarded(T initial) : initial_(initial), value_(std::move(initial)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return poisoned_ ? initial_ : value_;
  }

  // Runs `f` on the current value under the lock; `f` must not block or call out.
  template <class F>
  auto read(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(poisoned_ ? initial_ : value_);
  }

  // False when the update was dropped because the lock is unusable.
  template <class F>
  bool update(F&& f) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return false;
    try {
      f(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
    return true;
  }

  bool set(T v) {
    return update([&v](T& current) { current = std::move(v); });
  }

  bool usable() const {
    std::lock_guard lock(mutex_);
    return !poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  const T initial_;
  T value_;
  bool poisoned_ = false;
};

// A champion handed to another overlay: in flight until that page confirms
// it, then kept while it stays on a satellite, whose page may yet stop.
struct Departure {
  std::string target;
  std::string state_json;  // the travel state as the source sent it
  std::chrono::steady_clock::time_point deadline;
  bool arrived = false;
  bool operator==(const Departure&) const = default;
};

struct AppState {
  Guarded<std::vector<OverlayInfo>> overlays{{}};
  Guarded<std::string> home_label{kHomeLabel};
  Guarded<std::optional<std::string>> hide_accelerator{std::nullopt};
  Guarded<std::map<std::string, std::vector<HitRect>, std::less<>>> hit_regions{{}};
  Guarded<bool> crossing{false};
  // The monitor layout the overlays were last built for (its signature);
  // none before the first rebuild or when that rebuild could not list them.
  Guarded<std::optional<std::string>> built_layout{std::nullopt};
  // Windows whose page has (re)started since the watch loop last looked: each
  // gets the cursor again even though it has not moved.
  Guarded<std::set<std::string, std::less<>>> fresh_pages{{}};
  // The other programs' visible windows (bottom first), and the overlays
  // that stand aside for the full-screen ones among them.
  Guarded<std::vector<DesktopWindow>> desktop_windows{{}};
  Guarded<std::set<std::string, std::less<>>> stepped_aside{{}};
  // Whether the session says the user is away; none where it says nothing
  // (the pages then judge by the cursor feed alone).
  Guarded<std::optional<bool>> user_idle{std::nullopt};
  // Windows whose page has asked for its role since it last (re)loaded: a
  // page hears events only from then on, so only these may take a champion.
  Guarded<std::set<std::string, std::less<>>> listening{{}};
  // Champions handed to another overlay, by id.
  Guarded<std::map<std::string, Departure, std::less<>>> departures{{}};
};

class VisibleShapes;

// Everything the handlers reach: the shell and the shared state.
struct Host {
  explicit Host(Platform& p) : platform(p) {}
  Platform& platform;
  AppState state;
  // Bumped after every rebuild has reset the windows to click-through, so the
  // watch loop knows its pass-through cache is stale.
  std::atomic<uint64_t> overlay_generation{0};
  // The overlays' visible shapes without a compositor; none in tests that do
  // not need them. Set before the shell starts.
  VisibleShapes* shapes = nullptr;
  // Which run of the overlays' settling checks is current. Event-loop thread only.
  uint64_t settle_run = 0;

  // Something the watch loop reads besides the pointer has changed (regions,
  // pages, overlays, a crossing): a loop asleep on a still cursor looks again.
  void wake_watch() { platform.wake_pointer_wait(); }
};

}  // namespace brindlow
