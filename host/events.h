// Events the host emits to pages, and their JSON payloads.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/json_map.h"
#include "host/platform.h"
#include "host/protocol.h"

namespace brindlow {

// Ordered so payload objects keep the key order pages expect, and relayed
// travel states keep theirs.
using Json = nlohmann::basic_json<IndexedMap>;

// Every event the host emits, with its payload. A payload field typed `Any`
// is the page's own travel state, relayed unread.
namespace event {
using enum JsonType;
inline constexpr EventSpec kReconfigure{"reconfigure", Null, {}};
inline constexpr EventSpec kRecall{"recall", Null, {}};
inline constexpr EventSpec kDepart{"depart", Object, {{{"id", String}}}};
inline constexpr EventSpec kAdopt{
    "adopt", Object, {{{"state", Any}, {"edge", String}, {"target", String}, {"entryFracY", Number}}}};
inline constexpr EventSpec kIncomingHome{"incoming-home", Object, {{{"state", Any}}}};
// [x, y, the receiving window's label]
inline constexpr EventSpec kCursor{"cursor", Array, {{{"x", Number}, {"y", Number}, {"label", String}}}};
inline constexpr EventSpec kTogglePeek{"toggle-peek", Null, {}};
inline constexpr EventSpec kUiToggleAvatar{"ui-toggle-avatar", Null, {}};
inline constexpr EventSpec kUiOpenMenu{"ui-open-menu", Null, {}};
inline constexpr EventSpec kUiDeploy{"ui-deploy", Null, {}};
inline constexpr EventSpec kUiSettings{"ui-settings", Null, {}};
inline constexpr EventSpec kStepAside{"step-aside", Object, {{{"paused", Boolean}}}};
inline constexpr EventSpec kUserIdle{"user-idle", Object, {{{"idle", Boolean}}}};

inline constexpr const EventSpec* kAll[] = {
    &kReconfigure,    &kRecall,     &kDepart,   &kAdopt,      &kIncomingHome, &kCursor,   &kTogglePeek,
    &kUiToggleAvatar, &kUiOpenMenu, &kUiDeploy, &kUiSettings, &kStepAside,    &kUserIdle,
};
}  // namespace event

// Off-window mark of the cursor feed.
inline constexpr double kOffWindow = -100000.0;

// JSON text of a value; non-finite numbers become null, bad UTF-8 is replaced.
std::string to_json_text(const Json& value);

namespace payload {
std::string none();  // null
std::string depart(std::string_view id);
std::string adopt(const Json& state, std::string_view edge, std::string_view target, double entry_frac_y);
std::string incoming_home(const Json& state);
std::string cursor(double x, double y, std::string_view label);
std::string step_aside(bool paused);
std::string user_idle(bool idle);
}  // namespace payload

// Emission errors are ignored throughout the host; dropped events to missing
// windows are the shell's business.
void emit_to(Platform& platform, std::string_view label, const EventSpec& event, const std::string& payload);
void emit_all(Platform& platform, const EventSpec& event, const std::string& payload);

}  // namespace brindlow
