// Events the host emits to pages, and their JSON payloads.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/json_map.h"
#include "host/platform.h"

namespace brindlow {

// Ordered so payload objects keep the key order pages expect, and relayed
// travel states keep theirs.
using Json = nlohmann::basic_json<IndexedMap>;

namespace event {
inline constexpr std::string_view kReconfigure = "reconfigure";
inline constexpr std::string_view kRecall = "recall";
inline constexpr std::string_view kDepart = "depart";
inline constexpr std::string_view kAdopt = "adopt";
inline constexpr std::string_view kIncomingHome = "incoming-home";
inline constexpr std::string_view kCursor = "cursor";
inline constexpr std::string_view kTogglePeek = "toggle-peek";
inline constexpr std::string_view kUiToggleAvatar = "ui-toggle-avatar";
inline constexpr std::string_view kUiOpenMenu = "ui-open-menu";
inline constexpr std::string_view kUiDeploy = "ui-deploy";
inline constexpr std::string_view kUiSettings = "ui-settings";
inline constexpr std::string_view kStepAside = "step-aside";
inline constexpr std::string_view kUserIdle = "user-idle";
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
}  // namespace payload

// Emission errors are ignored throughout the host; dropped events to missing
// windows are the shell's business.
void emit_to(Platform& platform, std::string_view label, std::string_view event, const std::string& payload);
void emit_all(Platform& platform, std::string_view event, const std::string& payload);

}  // namespace brindlow
