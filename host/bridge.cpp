/*
 * Turns one JSON message from a page into one host command and one reply. dispatch parses the text
 * while MessageScan watches the parser's events, looks the name up in kTable, and wraps the host,
 * the caller and the arguments in a Call for the handler to read. Declared arguments are checked
 * before the handler runs, because handlers change shared host state such as the hit regions. Bad
 * input ends in a failed reply with text for the page, either returned directly or thrown as a
 * Rejection that dispatch catches.
 */
#include "host/bridge.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "host/autostart.h"
#include "host/events.h"
#include "host/handoff.h"
#include "host/hotkey_tray.h"
#include "host/overlays.h"
#include "host/shape.h"
#include "host/step_aside.h"
#include "host/visible_shapes.h"

namespace brindlow {

namespace {

// A rejection carrying the text sent back to the page.
struct Rejection {
  std::string text;
};

// How the page should describe the hide hotkey on this session.
const char* hotkey_reach_name(HotkeyReach reach) {
  switch (reach) {
    case HotkeyReach::Grab:
      return "grab";
    case HotkeyReach::Portal:
      return "portal";
    case HotkeyReach::Command:
      break;
  }
  return "command";
}

// Taken by one page start: a later reload does not open it again.
bool take_menu_at_start(Host& host) {
  bool open = false;
  host.state.open_menu_at_start.update([&](bool& pending) { open = std::exchange(pending, false); });
  return open;
}

std::string named(std::string_view command) { return "command `" + std::string(command) + "`"; }

// Follows the parser to refuse runaway nesting, to learn the command's name as
// soon as it is read (so even a broken message is rejected by name), and to
// spot a coordinate repeated inside one of the rectangle objects of
// `args.regions` (the DOM keeps only the last of repeated keys, so this must
// be caught while parsing).
class MessageScan {
 public:
  const std::optional<std::string>& command() const { return command_; }
  bool repeated_rect_key() const { return repeated_; }

  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        // With a limit of 256, the 256th open level is still accepted and the 257th throws. The
        // throw leaves the parser at once, so no deeper value is built.
        if (frames_.size() >= kMaxDepth) {
          throw Rejection{"invalid arguments of " + named(command_.value_or("?")) + ": nested deeper than " +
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
        // The order of the tests matters: a key is inserted only inside a region rectangle, so
        // `keys` stays empty elsewhere. For {"x": 1, "y": 2, "x": 3} the second "x" fails to
        // insert and sets the flag, which is not cleared again.
        if (coordinate && in_region_rect() && !top.keys.insert(top.key).second) repeated_ = true;
        break;
      }
      case E::value:
        // One open frame means the value belongs to the message itself, so a "command" inside
        // `args`, two frames deep, is not taken for the name.
        if (frames_.size() == 1 && frames_[0].is_object && frames_[0].key == "command" &&
            parsed.is_string() && !command_) {
          command_ = parsed.get<std::string>();
        }
        break;
    }
    // False would make the parser drop the value from its result; this scan only watches.
    return true;
  }

 private:
  // One open object or array. `key` is the last key read at that level and stays while its value
  // is parsed, so the keys from the outermost frame inward spell the path to the current spot;
  // arrays leave it empty.
  struct Frame {
    bool is_object;
    std::string key;
    std::set<std::string> keys;
  };

  // message { args { regions [ {rect} ] } }
  bool in_region_rect() const {
    // The four frames are the message, `args`, the list and one rectangle. This runs on a key
    // event, so the innermost frame is already known to be an object.
    return frames_.size() == 4 && frames_[0].is_object && frames_[0].key == "args" && frames_[1].is_object &&
           frames_[1].key == "regions" && !frames_[2].is_object;
  }

  std::optional<std::string> command_;
  std::vector<Frame> frames_;
  bool repeated_ = false;
};

// The command's name from the start of a message too large to read whole;
// the page writes it first.
std::string peek_command(std::string_view message) {
  // A message cut at 4096 bytes is normally broken JSON; with exceptions off the parse just fails,
  // and the scan keeps the name it met before the cut. "?" comes back when no name was complete by
  // then.
  MessageScan scan;
  try {
    // The parser's callback type is a std::function, which without std::ref would hold a copy of
    // the scan, and the name would be lost with it.
    const Json ignored = Json::parse(message.substr(0, 4096), std::ref(scan), false);
  } catch (const Rejection&) {
  }
  return scan.command().value_or("?");
}

// What a handler gets: the host, the calling page's label and checked access to the arguments. It
// holds references to the parsed arguments, the table entry and the caller's string, so they must
// outlive it; dispatch keeps them alive for the whole run.
class Call {
 public:
  Call(Host& h, const std::string& from, const CommandSpec& spec, const Json& args, bool repeated)
      : host(h), caller(from), repeated_rect_key(repeated), spec_(spec), args_(args) {}

  // Does not return, so code after it can rely on the tested condition, as update_hit_regions does
  // when it dereferences an item.
  [[noreturn]] void reject(std::string_view argument, std::string_view why) const {
    throw Rejection{"invalid argument `" + std::string(argument) + "` of " + named(spec_.name) + ": " +
                    std::string(why)};
  }

  // Every declared argument is there with its type, in the order declared,
  // before the command changes anything.
  void check_args() const {
    for (const Field& f : spec_.args) {
      if (!f.name.empty()) (void)arg(f.name, f.type);
    }
  }

  double number(std::string_view key) const { return arg(key, JsonType::Number).get<double>(); }
  bool boolean(std::string_view key) const { return arg(key, JsonType::Boolean).get<bool>(); }
  const std::string& string(std::string_view key) const {
    return arg(key, JsonType::String).get_ref<const std::string&>();
  }
  const Json& array(std::string_view key) const { return arg(key, JsonType::Array); }
  const Json& any(std::string_view key) const { return arg(key, JsonType::Any); }

  Host& host;
  const std::string& caller;
  const bool repeated_rect_key;

 private:
  const Json& arg(std::string_view key, JsonType type) const {
    // A command reads only what its table entry declares, so the table is
    // the whole of what the page must send.
    const bool declared = std::any_of(spec_.args.begin(), spec_.args.end(),
                                      [&](const Field& f) { return f.name == key && f.type == type; });
    // A wrong read is the handler's mistake, not the page's, so dispatch reports it as "failed"
    // rather than as an invalid argument. The type must match too: an argument declared Any has to
    // be read with any(), not string().
    if (!declared)
      throw std::logic_error("reads `" + std::string(key) + "`, which its table entry does not declare");
    auto it = args_.find(key);
    // Missing means the key is absent; a key set to null gets past this line and is then accepted
    // for Any but refused for String.
    if (it == args_.end()) reject(key, "missing");
    if (!has_type(*it, type))
      reject(key, "expected " + std::string(article(type)) + std::string(type_name(type)));
    return *it;
  }

  static bool has_type(const Json& v, JsonType type) {
    switch (type) {
      case JsonType::Null:
        return v.is_null();
      case JsonType::Boolean:
        return v.is_boolean();
      case JsonType::Number:
        return v.is_number();
      case JsonType::String:
        return v.is_string();
      case JsonType::Array:
        return v.is_array();
      case JsonType::Object:
        return v.is_object();
      case JsonType::Any:
        break;
    }
    return true;
  }

  static std::string_view article(JsonType type) {
    return type == JsonType::Array || type == JsonType::Object || type == JsonType::Any ? "an " : "a ";
  }

  const CommandSpec& spec_;
  const Json& args_;
};

// Accepts [10, 20, 30, 40] or {"x": 10, "y": 20, "w": 30, "h": 40} and gives the same rectangle
// for both. Only shape and types are tested; extra keys of an object are ignored.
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
  // Both sides are written even without a neighbor, as null, so the page finds the same keys every
  // time.
  Json neighbors = Json::object();
  neighbors["left"] = role.neighbors.left ? Json(*role.neighbors.left) : Json(nullptr);
  neighbors["right"] = role.neighbors.right ? Json(*role.neighbors.right) : Json(nullptr);
  Json out = Json::object();
  out["label"] = role.label;
  out["isHome"] = role.is_home;
  out["neighbors"] = std::move(neighbors);
  out["satellites"] = role.satellites;
  return out;
}

void store_regions(const Call& call, std::vector<HitRect> rects) {
  bool changed = false;
  // A copy, since `rects` is moved into the shared map below and the platform may still need the
  // list afterwards.
  std::vector<HitRect> touchable = rects;
  call.host.state.hit_regions.update([&](auto& regions) {
    std::vector<HitRect>& held = regions[call.caller];
    // Compared before the move empties `rects`. A page without an entry starts from an empty list,
    // so a first report of [] counts as unchanged.
    changed = held != rects;
    held = std::move(rects);
  });
  if (changed) call.host.wake_watch();
  // Told on each report, even an unchanged one, unlike the wake above and the platform call below.
  if (call.host.shapes) call.host.shapes->regions_changed(call.caller);
  // Where the display server routes the pointer by region, the page is
  // touchable exactly where it says.
  Platform& p = call.host.platform;
  if (changed && p.routes_by_hit_regions()) {
    const auto scale = p.scale_factor(call.caller);
    (void)p.set_input_regions(call.caller, physical_regions(touchable, scale.ok() ? *scale.value : 1.0));
  }
}

Json update_hit_regions(const Call& call) {
  const Json& list = call.array("regions");
  if (call.repeated_rect_key) call.reject("regions", "a rectangle repeats a key");
  if (list.size() > kMaxRegions) {
    call.reject("regions", "more than " + std::to_string(kMaxRegions) + " rectangles");
  }
  std::vector<HitRect> rects;
  rects.reserve(list.size());
  // The whole list is decoded before anything is stored: one bad item rejects the call and leaves
  // the page's former regions in force. Items are counted from 0 in the error text.
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto r = rect_of(list[i]);
    if (!r) {
      call.reject("regions",
                  "item " + std::to_string(i) + " is not a rectangle ({x, y, w, h} numbers or [x, y, w, h])");
    }
    rects.push_back(*r);
  }
  store_regions(call, std::move(rects));
  return nullptr;
}

// Every command a page may call: its arguments and answer, then what it does.
struct Command {
  CommandSpec spec;
  // A plain function pointer, so a lambda used here cannot capture and reaches what it needs
  // through the Call. dispatch does not compare the answer with the type in `spec`; the handler
  // has to keep to it.
  Json (*run)(const Call& call);
};

using enum JsonType;

// A new command is a new entry: name, arguments, answer type, then the handler. Names must be
// unique, as find_command stops at the first match.
constexpr Command kTable[] = {
    {{"get_window_config", {}, Object},
     [](const Call& c) -> Json {
       // Every page asks this once at start: it is a fresh page.
       c.host.state.fresh_pages.update([&](auto& fresh) { fresh.insert(c.caller); });
       c.host.wake_watch();
       // Its page listens once this answer is in: it registers its handlers then.
       page_listening(c.host, c.caller);
       Json out = encode_role(get_window_config(c.host.state, c.caller));
       out["softwareGL"] = c.host.platform.software_gl();
       out["hotkey"] = hotkey_reach_name(c.host.platform.hotkey_reach());
       // The label is tested first so that another page's start does not use up the pending menu
       // request.
       if (c.caller == c.host.state.home_label.get() && take_menu_at_start(c.host)) out["openMenu"] = true;
       // A page (re)started under a full-screen window: its game starts waiting.
       if (game_paused(c.host, c.caller)) out["paused"] = true;
       // A page (re)started while the session says where the user is.
       if (const auto idle = c.host.state.user_idle.get()) out["userIdle"] = *idle;
       return out;
     }},
    {{"update_hit_regions", {{{"regions", Array}}}, Null}, &update_hit_regions},
    // The single-rectangle form; the page reports its regions as a list.
    {{"update_hit_region", {{{"x", Number}, {"y", Number}, {"w", Number}, {"h", Number}}}, Null},
     [](const Call& c) -> Json {
       // Replaces the page's whole list with this one rectangle instead of adding to it.
       store_regions(c, {HitRect{c.number("x"), c.number("y"), c.number("w"), c.number("h")}});
       return nullptr;
     }},
    {{"set_hide_shortcut", {{{"accelerator", String}}}, Boolean},
     [](const Call& c) -> Json { return register_hide_hotkey(c.host, c.string("accelerator")); }},
    {{"cross_drag", {{{"dir", String}, {"payload", Any}, {"entryFracY", Number}}}, Boolean},
     [](const Call& c) -> Json {
       return cross_drag(c.host, c.caller, c.string("dir"), c.any("payload"), c.number("entryFracY"));
     }},
    {{"end_cross_drag", {}, Null},
     [](const Call& c) -> Json {
       end_cross_drag(c.host);
       return nullptr;
     }},
    {{"send_home", {{{"payload", Any}}}, Null},
     [](const Call& c) -> Json {
       send_home(c.host, c.caller, c.any("payload"));
       return nullptr;
     }},
    {{"arrived", {{{"id", String}}}, Null},
     [](const Call& c) -> Json {
       arrived(c.host, c.caller, c.string("id"));
       return nullptr;
     }},
    {{"recall", {}, Null},
     [](const Call& c) -> Json {
       recall(c.host);
       return nullptr;
     }},
    {{"get_autostart", {}, Boolean},
     [](const Call& c) -> Json { return autostart_enabled(c.host.platform); }},
    {{"set_autostart", {{{"enabled", Boolean}}}, Boolean},
     [](const Call& c) -> Json { return set_autostart(c.host.platform, c.boolean("enabled")); }},
    {{"release_focus", {}, Null},
     [](const Call& c) -> Json {
       (void)c.host.platform.release_focus();
       return nullptr;
     }},
    {{"set_keyboard", {{{"wanted", Boolean}}}, Boolean},
     [](const Call& c) -> Json { return c.host.platform.set_keyboard(c.caller, c.boolean("wanted")).ok; }},
};

const Command* find_command(std::string_view name) {
  for (const Command& c : kTable) {
    if (c.spec.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

std::vector<CommandSpec> commands() {
  std::vector<CommandSpec> out;
  for (const Command& c : kTable) out.push_back(c.spec);
  return out;
}

CommandReply dispatch(Host& host, const std::string& caller, std::string_view message) {
  if (message.size() > kMaxMessageBytes) {
    return {false, "message of " + named(peek_command(message)) +
                       " refused: " + std::to_string(message.size()) + " bytes, over the limit of " +
                       std::to_string(kMaxMessageBytes)};
  }
  MessageScan scan;
  std::string command_name;
  try {
    Json parsed = Json::parse(message, std::ref(scan), false);
    if (parsed.is_discarded()) {
      // The scan may know the name although the parse failed: a message that breaks off after
      // {"command": "recall", "args": is still refused by name.
      if (scan.command()) return {false, "invalid arguments of " + named(*scan.command()) + ": not JSON"};
      return {false, "bridge: malformed message (not JSON)"};
    }
    // For a message that is not an object this yields end(), so the next test refuses it together
    // with a missing name.
    auto name = parsed.is_object() ? parsed.find("command") : parsed.end();
    if (name == parsed.end() || !name->is_string()) {
      return {false, "bridge: malformed message (expected {\"command\": name, \"args\": {...}})"};
    }
    command_name = name->get<std::string>();
    const Command* command = find_command(command_name);
    if (!command) return {false, "unknown command " + to_json_text(Json(command_name))};
    // `args` is required even by commands without arguments: {"command": "recall"} alone is
    // refused, {"command": "recall", "args": {}} runs.
    auto args = parsed.find("args");
    if (args == parsed.end() || !args->is_object()) {
      return {false, "invalid arguments of " + named(command_name) + ": expected an object"};
    }
    const Call call(host, caller, command->spec, *args, scan.repeated_rect_key());
    call.check_args();
    return {true, to_json_text(command->run(call))};
  } catch (const Rejection& r) {
    return {false, r.text};
  } catch (const std::exception& e) {
    // `command_name` is still empty when the exception came before the name was read from the
    // parsed message; the scan's name then serves.
    return {false, named(command_name.empty() ? scan.command().value_or("?") : command_name) +
                       " failed: " + e.what()};
  }
}

}  // namespace brindlow
