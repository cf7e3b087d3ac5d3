#include "host/overlays.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <set>

#include "host/events.h"
#include "host/handoff.h"
#include "host/step_aside.h"
#include "host/visible_shapes.h"

namespace brindlow {

namespace {

constexpr std::string_view kSatellitePrefix = "overlay-";
constexpr double kNeighborSlack = 2.0;

// Whole monitor, not its work area, so the overlay covers the taskbar too.
// Each call's failure is ignored: the entry still records the monitor.
void place(Platform& p, std::string_view label, const Monitor& m) {
  (void)p.set_position(label, m.x, m.y);
  (void)p.set_size(label, m.width, m.height);
  (void)p.set_always_on_top(label, true);
  (void)p.set_visible_on_all_workspaces(label, true);
  (void)p.set_ignore_mouse(label, true);
}

OverlayInfo info_of(std::string label, const Monitor& m, bool is_home) {
  return {std::move(label),
          static_cast<double>(m.x),
          static_cast<double>(m.y),
          static_cast<double>(m.width),
          static_cast<double>(m.height),
          m.scale,
          is_home};
}

template <class T>
void append_number(std::string& out, T value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec == std::errc()) out.append(buf, end);
}

// Not a close request: the program goes on. A monitor that came back within
// the grace has its overlay again and keeps it.
void retire_satellite(Host& host, const std::string& label) {
  const bool listed = host.state.overlays.read([&](const std::vector<OverlayInfo>& overlays) {
    return std::any_of(overlays.begin(), overlays.end(),
                       [&](const OverlayInfo& o) { return o.label == label; });
  });
  if (listed) return;
  (void)host.platform.destroy_window(label);
  window_destroyed(host, label);
}

// GTK places a window in its own (logical) pixels: at a scale above 1 a
// monitor's edge may be off by less than one of them.
bool in_place(const DesktopRect& r, const OverlayInfo& o) {
  const double slack = std::max(0.0, o.scale - 1);
  return std::abs(r.x - o.x) <= slack && std::abs(r.y - o.y) <= slack &&
         std::abs(r.width - o.width) <= slack && std::abs(r.height - o.height) <= slack;
}

void settle_step(Host& host, uint64_t run, int checks, int calm) {
  if (run != host.settle_run) return;
  Platform& p = host.platform;
  if (auto listed = p.available_monitors(kHomeLabel); listed.ok()) {
    if (std::optional<std::string>(display_signature(*listed.value)) != host.state.built_layout.get()) {
      rebuild_overlays(host);  // settles anew
      return;
    }
  }
  calm = place_strays(host) == 0 ? calm + 1 : 0;
  if (calm >= kSettledChecks || ++checks >= kSettleChecks) return;
  Host* h = &host;
  (void)p.post_after(kSettleGap, [h, run, checks, calm] { settle_step(*h, run, checks, calm); });
}

// A window whose place cannot be read counts as in place: nothing to correct.
bool stray(Platform& p, const OverlayInfo& o) {
  if (o.width <= 1 || o.height <= 1) return false;  // the stand-in of a layout without monitors
  auto rect = p.window_rect(o.label);
  return rect.ok() && !in_place(*rect.value, o);
}

}  // namespace

bool overlays_in_place(Host& host) {
  const std::vector<OverlayInfo> overlays = host.state.overlays.get();
  return std::none_of(overlays.begin(), overlays.end(),
                      [&](const OverlayInfo& o) { return stray(host.platform, o); });
}

std::size_t place_strays(Host& host) {
  Platform& p = host.platform;
  std::size_t strays = 0;
  for (const OverlayInfo& o : host.state.overlays.get()) {
    if (!stray(p, o)) continue;
    ++strays;
    (void)p.set_position(o.label, static_cast<int32_t>(o.x), static_cast<int32_t>(o.y));
    (void)p.set_size(o.label, static_cast<uint32_t>(o.width), static_cast<uint32_t>(o.height));
  }
  return strays;
}

void settle_overlays(Host& host) {
  const uint64_t run = ++host.settle_run;
  Host* h = &host;
  (void)host.platform.post_after(kSettleGap, [h, run] { settle_step(*h, run, 0, 0); });
}

Neighbors find_neighbors(const std::vector<OverlayInfo>& overlays, const OverlayInfo& e) {
  const OverlayInfo* left = nullptr;
  const OverlayInfo* right = nullptr;
  double left_dist = std::numeric_limits<double>::max();
  double right_dist = std::numeric_limits<double>::max();
  for (const OverlayInfo& o : overlays) {
    if (o.label == e.label) continue;
    if (!(e.y + e.height > o.y && e.y < o.y + o.height)) continue;
    if (o.x >= e.x + e.width - kNeighborSlack) {
      double d = std::abs(o.x - (e.x + e.width));
      if (d < right_dist) {
        right = &o;
        right_dist = d;
      }
    }
    if (o.x + o.width <= e.x + kNeighborSlack) {
      double d = std::abs(e.x - (o.x + o.width));
      if (d < left_dist) {
        left = &o;
        left_dist = d;
      }
    }
  }
  Neighbors n;
  if (left) n.left = left->label;
  if (right) n.right = right->label;
  return n;
}

WindowRole get_window_config(const AppState& state, std::string_view caller) {
  const std::vector<OverlayInfo> overlays = state.overlays.get();
  WindowRole role;
  role.label = std::string(caller);
  for (const OverlayInfo& o : overlays) {
    if (!o.is_home) role.satellites.push_back(o.label);
  }
  auto it =
      std::find_if(overlays.begin(), overlays.end(), [&](const OverlayInfo& o) { return o.label == caller; });
  if (it == overlays.end()) return role;  // unknown caller: a lone home window
  role.is_home = it->is_home;
  role.neighbors = find_neighbors(overlays, *it);
  return role;
}

std::string satellite_label(std::size_t monitor_index) {
  return std::string(kSatellitePrefix) + std::to_string(monitor_index);
}

bool is_satellite_label(std::string_view label) { return label.starts_with(kSatellitePrefix); }

WindowOptions overlay_window_options(std::string label) {
  WindowOptions o;
  o.label = std::move(label);
  o.page = "index.html";
  o.title = "Brindlow";
  o.transparent = true;
  o.decorations = false;
  o.shadow = false;
  o.always_on_top = true;
  o.skip_taskbar = true;
  o.resizable = false;
  o.minimizable = false;
  o.maximizable = false;
  o.closable = true;
  o.visible = true;
  // Focus only when the user clicks into one: an overlay appearing must not
  // take the keyboard from the application the user is typing in.
  o.focusable = true;
  o.focused = false;
  return o;
}

void rebuild_overlays(Host& host) {
  Platform& p = host.platform;
  const std::string main_label = kHomeLabel;
  if (!p.has_window(main_label)) return;

  std::vector<Monitor> monitors;
  std::optional<std::string> layout;
  if (auto listed = p.available_monitors(main_label); listed.ok()) {
    monitors = std::move(*listed.value);
    layout = display_signature(monitors);
  }
  std::optional<std::pair<int32_t, int32_t>> primary_pos;
  if (auto primary = p.primary_monitor(main_label); primary.ok() && primary.value->has_value()) {
    primary_pos = std::pair{(*primary.value)->x, (*primary.value)->y};
  }

  std::vector<OverlayInfo> entries;
  std::set<std::string, std::less<>> wanted;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    const bool is_primary = primary_pos ? (m.x == primary_pos->first && m.y == primary_pos->second) : i == 0;
    std::string label = is_primary ? main_label : satellite_label(i);
    wanted.insert(label);
    if (!is_primary && !p.has_window(label)) {
      if (Status created = p.create_window(overlay_window_options(label)); !created.ok) {
        std::cerr << "failed to create overlay " << label << ": " << created.error << '\n';
        continue;
      }
    }
    place(p, label, m);
    entries.push_back(info_of(std::move(label), m, is_primary));
  }

  if (entries.empty()) {
    // No geometry known: keep "main" usable on whatever monitor holds it.
    (void)p.set_always_on_top(main_label, true);
    (void)p.set_visible_on_all_workspaces(main_label, true);
    (void)p.set_ignore_mouse(main_label, true);
    if (auto current = p.current_monitor(main_label); current.ok() && current.value->has_value()) {
      const Monitor& m = **current.value;
      (void)p.set_position(main_label, m.x, m.y);
      (void)p.set_size(main_label, m.width, m.height);
    }
    entries.push_back({main_label, 0, 0, 1, 1, 1, true});
    wanted.insert(main_label);
  }

  // A primary that matched no listed monitor.
  if (std::none_of(entries.begin(), entries.end(), [](const OverlayInfo& o) { return o.is_home; })) {
    entries.front().is_home = true;
  }

  for (const std::string& label : p.window_labels()) {
    if (!is_satellite_label(label) || wanted.contains(label)) continue;
    emit_to(p, label, event::kRecall, payload::none());
    Host* h = &host;
    if (!p.post_after(std::chrono::milliseconds(kRetireGraceMs), [h, label] {
            retire_satellite(*h, label);
          }).ok) {
      (void)p.destroy_window(label);  // no grace to be had
      window_destroyed(host, label);
    }
  }

  auto home = std::find_if(entries.begin(), entries.end(), [](const OverlayInfo& o) { return o.is_home; });
  host.state.home_label.set(home != entries.end() ? home->label : main_label);
  host.state.overlays.set(std::move(entries));
  host.state.built_layout.set(std::move(layout));
  // Every overlay now ignores the mouse; tell the watch loop its cache is stale.
  host.overlay_generation.fetch_add(1, std::memory_order_release);
  host.wake_watch();
  if (host.shapes) host.shapes->layout_changed();
  // A new or moved overlay may sit under a full-screen window.
  apply_step_aside(host);
  settle_overlays(host);

  emit_all(p, event::kReconfigure, payload::none());
}

std::string display_signature(const std::vector<Monitor>& monitors) {
  std::vector<std::string> keys;
  keys.reserve(monitors.size());
  for (const Monitor& m : monitors) {
    std::string k;
    append_number(k, m.x);
    k += ':';
    append_number(k, m.y);
    k += ':';
    append_number(k, m.width);
    k += ':';
    append_number(k, m.height);
    k += ':';
    append_number(k, m.scale);  // shortest form that reads back the same
    keys.push_back(std::move(k));
  }
  std::sort(keys.begin(), keys.end());
  std::string sig;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) sig += '|';
    sig += keys[i];
  }
  return sig;
}

}  // namespace brindlow
