#include "host/bridge.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "host/events.h"
#include "host/handoff.h"
#include "host/hotkey_tray.h"
#include "host/overlays.h"

namespace brindlow {

namespace {

// A rejection carrying the text sent back to the page.
struct Rejection {
  std::string text;
};

class Call {
 public:
  Call(std::string_view command, const Json& args) : command_(command), args_(args) {}

  [[noreturn]] void reject(std::string_view argument, std::string_view why) const {
    throw Rejection{"invalid argument `" + std::string(argument) + "` of command `" + command_ +
                    "`: " + std::string(why)};
  }

  const Json& required(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end()) reject(key, "missing");
    return *it;
  }

  double number(std::string_view key) const {
    const Json& v = required(key);
    if (!v.is_number()) reject(key, "expected a number");
    return v.get<double>();
  }

  const std::string& string(std::string_view key) const {
    const Json& v = required(key);
    if (!v.is_string()) reject(key, "expected a string");
    return v.get_ref<const std::string&>();
  }

 private:
  std::string command_;
  const Json& args_;
};

// Arguments nested deeper than this are refused while parsing: the values are
// later copied and written out recursively, and a page's travel state is a
// few levels deep.
constexpr std::size_t kMaxDepth = 256;

// Follows the parser to refuse runaway nesting and to spot a coordinate
// repeated inside one of the rectangle objects of `regions` (the DOM keeps
// only the last of repeated keys, so this must be caught while parsing).
class ArgumentScan {
 public:
  explicit ArgumentScan(std::string_view command) : command_(command) {}

  bool repeated_rect_key() const { return repeated_; }

  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (frames_.size() >= kMaxDepth) {
          throw Rejection{"invalid arguments of command `" + command_ + "`: nested deeper than " +
                          std::to_string(kMaxDepth) + " levels"};
        }
        frames_.push_back({event == E::object_start, {}, {}});
        break;
      case E::object_end:
      case E::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case E::key: {
        if (frames_.empty() || !frames_.back().is_object || !parsed.is_string()) break;
        Frame& top = frames_.back();
        top.key = parsed.get<std::string>();
        const bool coordinate = top.key == "x" || top.key == "y" || top.key == "w" || top.key == "h";
        if (coordinate && in_region_rect() && !top.keys.insert(top.key).second) repeated_ = true;
        break;
      }
      case E::value:
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool is_object;
    std::string key;
    std::set<std::string> keys;
  };

  bool in_region_rect() const {
    return frames_.size() == 3 && frames_[0].is_object && frames_[0].key == "regions" &&
           !frames_[1].is_object;
  }

  std::string command_;
  std::vector<Frame> frames_;
  bool repeated_ = false;
};

std::optional<HitRect> rect_of(const Json& v) {
  if (v.is_array()) {
    if (v.size() != 4 || !std::all_of(v.begin(), v.end(), [](const Json& n) { return n.is_number(); })) {
      return std::nullopt;
    }
    return HitRect{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
  }
  if (!v.is_object()) return std::nullopt;
  HitRect r;
  for (auto [key, field] : {std::pair{"x", &r.x}, {"y", &r.y}, {"w", &r.w}, {"h", &r.h}}) {
    auto it = v.find(key);
    if (it == v.end() || !it->is_number()) return std::nullopt;
    *field = it->get<double>();
  }
  return r;
}

Json encode_role(const WindowRole& role) {
  Json neighbors = Json::object();
  neighbors["left"] = role.neighbors.left ? Json(*role.neighbors.left) : Json(nullptr);
  neighbors["right"] = role.neighbors.right ? Json(*role.neighbors.right) : Json(nullptr);
  Json out = Json::object();
  out["label"] = role.label;
  out["isHome"] = role.is_home;
  out["neighbors"] = std::move(neighbors);
  return out;
}

void store_regions(Host& host, const std::string& caller, std::vector<HitRect> rects) {
  host.state.hit_regions.update([&](auto& regions) { regions[caller] = std::move(rects); });
}

Json run(Host& host, const std::string& caller, std::string_view command, const Call& call,
         bool repeated_rect_key) {
  if (command == "get_window_config") {
    return encode_role(get_window_config(host.state, caller));
  }
  if (command == "update_hit_regions") {
    const Json& list = call.required("regions");
    if (!list.is_array()) call.reject("regions", "expected an array of rectangles");
    if (repeated_rect_key) call.reject("regions", "a rectangle repeats a key");
    std::vector<HitRect> rects;
    rects.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto r = rect_of(list[i]);
      if (!r) {
        call.reject("regions", "item " + std::to_string(i) +
                                   " is not a rectangle ({x, y, w, h} numbers or [x, y, w, h])");
      }
      rects.push_back(*r);
    }
    store_regions(host, caller, std::move(rects));
    return nullptr;
  }
  if (command == "update_hit_region") {
    HitRect r{call.number("x"), call.number("y"), call.number("w"), call.number("h")};
    store_regions(host, caller, {r});
    return nullptr;
  }
  if (command == "set_hide_shortcut") {
    return register_hide_hotkey(host, call.string("accelerator"));
  }
  if (command == "cross_drag") {
    const std::string& dir = call.string("dir");
    const Json& payload = call.required("payload");
    const double entry = call.number("entryFracY");
    return cross_drag(host, caller, dir, payload, entry);
  }
  if (command == "end_cross_drag") {
    end_cross_drag(host);
    return nullptr;
  }
  if (command == "send_home") {
    send_home(host, call.required("payload"));
    return nullptr;
  }
  // recall
  recall(host);
  return nullptr;
}

}  // namespace

CommandReply dispatch(Host& host, const std::string& caller, const std::string& command,
                      const std::string& args_json) {
  if (std::find(kCommands.begin(), kCommands.end(), command) == kCommands.end()) {
    return {false, "unknown command " + to_json_text(Json(command))};
  }
  try {
    ArgumentScan scan(command);
    Json args = Json::parse(args_json, std::ref(scan), false);
    if (args.is_discarded()) {
      return {false, "invalid arguments of command `" + command + "`: not JSON"};
    }
    if (!args.is_object()) {
      return {false, "invalid arguments of command `" + command + "`: expected an object"};
    }
    Call call(command, args);
    return {true, to_json_text(run(host, caller, command, call, scan.repeated_rect_key()))};
  } catch (const Rejection& r) {
    return {false, r.text};
  } catch (const std::exception& e) {
    return {false, "command `" + command + "` failed: " + e.what()};
  }
}

}  // namespace brindlow
