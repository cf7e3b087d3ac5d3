#include "host/handoff.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "host/overlays.h"

namespace brindlow {

namespace {

using Clock = std::chrono::steady_clock;
using Pending = std::vector<std::pair<std::string, Departure>>;

std::string string_id(const Json& payload) {
  if (!payload.is_object()) return {};
  auto id = payload.find("id");
  return id != payload.end() && id->is_string() ? id->get<std::string>() : std::string();
}

// The target drops the champion should its mount still finish, and the home
// window takes it back with the progress it left with.
void return_home(Host& host, const std::string& id, const Departure& d, std::string_view why) {
  const std::string home = host.state.home_label.get();
  if (d.target != home) emit_to(host.platform, d.target, event::kDepart, payload::depart(id));
  const Json state = Json::parse(d.state_json, nullptr, false);
  emit_to(host.platform, home, event::kIncomingHome, payload::incoming_home(state));
  std::cerr << "champion " << id << (d.arrived ? " was lost with the page of " : " did not arrive on ")
            << d.target << " (" << why << "); sent home\n";
}

// Takes the departures `due` says are over out of the table.
template <class Due>
Pending take_departures(Host& host, Due due) {
  Pending out;
  host.state.departures.update([&](auto& all) {
    for (auto it = all.begin(); it != all.end();) {
      if (due(it->second)) {
        out.emplace_back(it->first, std::move(it->second));
        it = all.erase(it);
      } else {
        ++it;
      }
    }
  });
  return out;
}

// The champion is on its way home from where it was handed.
void settle(Host& host, std::string_view caller, const std::string& id) {
  host.state.departures.update([&](auto& all) {
    auto it = all.find(id);
    if (it != all.end() && it->second.target == caller) all.erase(it);
  });
}

}  // namespace

bool cross_drag(Host& host, std::string_view caller, std::string_view dir, const Json& payload,
                double entry_frac_y) {
  const std::string label(caller);
  const std::vector<OverlayInfo> overlays = host.state.overlays.get();
  auto self =
      std::find_if(overlays.begin(), overlays.end(), [&](const OverlayInfo& o) { return o.label == label; });
  if (self == overlays.end()) return false;

  const bool rightward = dir == "right";
  const Neighbors n = find_neighbors(overlays, *self);
  const std::optional<std::string>& target = rightward ? n.right : n.left;
  if (!target) return false;
  // The user cannot see an overlay that stands aside: the champion stays.
  if (host.state.stepped_aside.get().contains(*target)) return false;
  // A page that is not listening would drop the adopt, and the champion with it.
  if (!host.state.listening.read([&](const auto& pages) { return pages.contains(*target); })) return false;

  host.state.crossing.set(true);
  host.wake_watch();
  const std::string id = string_id(payload);
  if (!id.empty()) {
    Departure d{*target, to_json_text(payload), Clock::now() + kArrivalDeadline};
    host.state.departures.update([&](auto& all) { all.insert_or_assign(id, std::move(d)); });
    // The source drops the champion before the neighbour takes it.
    emit_to(host.platform, label, event::kDepart, payload::depart(id));
  }
  const std::string_view edge = rightward ? "left" : "right";
  emit_to(host.platform, *target, event::kAdopt, payload::adopt(payload, edge, *target, entry_frac_y));
  // The source holds the pointer while the button is down; the neighbour
  // takes it over, so the moves and the release reach it even where it shows
  // nothing (no compositor) and before the next tick lets it take the mouse.
  (void)host.platform.release_pointer();
  (void)host.platform.hold_pointer(*target);
  return true;
}

void end_cross_drag(Host& host) {
  host.state.crossing.set(false);
  (void)host.platform.release_pointer();
  host.wake_watch();
}

void send_home(Host& host, std::string_view caller, const Json& payload) {
  if (const std::string id = string_id(payload); !id.empty()) settle(host, caller, id);
  const std::string home = host.state.home_label.get();
  emit_to(host.platform, home, event::kIncomingHome, payload::incoming_home(payload));
}

void recall(Host& host) {
  const std::vector<OverlayInfo> overlays = host.state.overlays.get();
  for (const OverlayInfo& o : overlays) {
    if (!o.is_home) emit_to(host.platform, o.label, event::kRecall, payload::none());
  }
}

void arrived(Host& host, std::string_view caller, std::string_view id) {
  // Home needs no watch: it deploys every champion it owns when its page starts.
  if (caller == host.state.home_label.get()) {
    settle(host, caller, std::string(id));
    return;
  }
  host.state.departures.update([&](auto& all) {
    auto it = all.find(id);
    if (it != all.end() && it->second.target == caller) it->second.arrived = true;
  });
}

void page_listening(Host& host, std::string_view label) {
  host.state.listening.update([&](auto& pages) { pages.emplace(label); });
}

namespace {

// `everything`: also the champions that stood there, not only those on their way.
void forget_page(Host& host, std::string_view label, bool everything) {
  host.state.listening.update([&](auto& pages) {
    if (auto it = pages.find(label); it != pages.end()) pages.erase(it);
  });
  // What it was mounting is gone with the page: no need to wait.
  const Pending lost = take_departures(
      host, [&](const Departure& d) { return d.target == label && (everything || !d.arrived); });
  for (const auto& [id, d] : lost)
    return_home(host, id, d, everything ? "its window went" : "its page stopped");
}

}  // namespace

void page_stopped(Host& host, std::string_view label) {
  // Those that stood there come back with the page, which restores them from
  // the records it keeps; sending them home too would make two.
  forget_page(host, label, false);
}

void window_destroyed(Host& host, std::string_view label) {
  forget_page(host, label, true);
  host.state.hit_regions.update([&](auto& regions) {
    if (auto it = regions.find(label); it != regions.end()) regions.erase(it);
  });
  host.wake_watch();
}

bool expire_departures(Host& host, Clock::time_point now) {
  // Every tick of an awake watch loop: one pass under one lock, and an empty
  // table (the usual case) costs only the look.
  bool left = false;
  const Pending due = take_departures(host, [&](const Departure& d) {
    if (d.arrived) return false;
    if (d.deadline <= now) return true;
    left = true;
    return false;
  });
  for (const auto& [id, d] : due) return_home(host, id, d, "no word from it in time");
  return left;
}

}  // namespace brindlow
