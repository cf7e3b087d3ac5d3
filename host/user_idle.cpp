/*
 * Records the session's idle notice in the shared state and passes it on to the pages.
 */
#include "host/user_idle.h"

#include "host/events.h"

namespace brindlow {

void watch_user_idle(Host& host) {
  (void)host.platform.watch_user_idle(kUserIdleAfter, [&host](bool idle) { on_user_idle(host, idle); });
}

void on_user_idle(Host& host, bool idle) {
  bool changed = false;
  host.state.user_idle.update([&](std::optional<bool>& v) {
    // An empty optional differs from both values, so a notice with nothing stored yet counts as a
    // change.
    changed = v != idle;
    v = idle;
  });
  if (!changed) return;
  emit_all(host.platform, event::kUserIdle, payload::user_idle(idle));
}

}  // namespace brindlow
