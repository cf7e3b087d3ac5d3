/*
 * Builds the JSON text of event payloads and passes it with the event's name to the platform. The
 * payload functions that take data go through to_json_text, so bad UTF-8 or a non-finite number
 * does not stop an event from being encoded.
 */
#include "host/events.h"

namespace brindlow {

// The output is compact, on one line; without the replace handler, dump would throw on invalid
// UTF-8.
std::string to_json_text(const Json& value) {
  // nlohmann writes NaN and infinities as null.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace payload {

std::string none() { return "null"; }

std::string depart(std::string_view id) {
  Json p = Json::object();
  p["id"] = std::string(id);
  return to_json_text(p);
}

std::string adopt(const Json& state, std::string_view edge, std::string_view target, double entry_frac_y) {
  Json p = Json::object();
  p["state"] = state;
  p["edge"] = std::string(edge);
  p["target"] = std::string(target);
  p["entryFracY"] = entry_frac_y;
  return to_json_text(p);
}

std::string incoming_home(const Json& state) {
  Json p = Json::object();
  p["state"] = state;
  return to_json_text(p);
}

std::string cursor(double x, double y, std::string_view label) {
  Json p = Json::array({x, y, std::string(label)});
  return to_json_text(p);
}

// One inner pair that starts with a string makes an object, {"paused":true}, not an array.
std::string step_aside(bool paused) { return to_json_text(Json{{"paused", paused}}); }

std::string user_idle(bool idle) { return to_json_text(Json{{"idle", idle}}); }

}  // namespace payload

void emit_to(Platform& platform, std::string_view label, const EventSpec& event, const std::string& payload) {
  (void)platform.emit_to(label, event.name, payload);
}

void emit_all(Platform& platform, const EventSpec& event, const std::string& payload) {
  (void)platform.emit_all(event.name, payload);
}

}  // namespace brindlow
