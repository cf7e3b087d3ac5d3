#include "host/handoff.h"

#include <algorithm>

#include "host/overlays.h"

namespace brindlow {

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

  host.state.crossing.set(true);
  host.wake_watch();
  // The source drops the champion before the neighbour takes it.
  if (payload.is_object()) {
    auto id = payload.find("id");
    if (id != payload.end() && id->is_string()) {
      emit_to(host.platform, label, event::kDepart, payload::depart(id->get_ref<const std::string&>()));
    }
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

void send_home(Host& host, const Json& payload) {
  const std::string home = host.state.home_label.get();
  emit_to(host.platform, home, event::kIncomingHome, payload::incoming_home(payload));
}

void recall(Host& host) {
  const std::vector<OverlayInfo> overlays = host.state.overlays.get();
  for (const OverlayInfo& o : overlays) {
    if (!o.is_home) emit_to(host.platform, o.label, event::kRecall, payload::none());
  }
}

}  // namespace brindlow
