// The end-to-end test build's control channel.
//
// Out (stdout), one JSON object per line:
//   {"type":"starting"}                                 the shell is about to start
//   {"type":"ready"}                                    setup has run
//   {"type":"event","to":"main"|"*","event":..,"payload":..}
//   {"type":"command","label":..,"command":..,"args":..,"ok":..,"reply":..}
//   {"type":"ignore-mouse","label":..,"ignore":..}
//   {"type":"input-regions","label":..,"rects":[[x,y,w,h]..]}  where a page can be touched (Wayland)
//   {"type":"release-pointer"}                          the pointer was let go for a crossing
//   {"type":"hold-pointer","label":..,"ok":..}          a window takes the pointer for a crossing
//   {"type":"place","label":..,"x":..,"y":..}           an overlay is moved onto its monitor
//   {"type":"shortcut","state":"pressed"|"released"}
//   {"type":"tray-icon","button":..,"state":..} / {"type":"tray-menu","id":..}
//   {"type":"close-requested","label":..}
//   {"type":"reply","id":..,"ok":..,"value"|"error":..}  answer to a line below
//   {"type":"exit","code":..}
//   {"type":"instance","claim":"first"|"already-running"|"no-session-bus"}
//   {"type":"action","name":..,"known":..}           a later start's action carried out (or not)
//   {"type":"shown","label":..,"shown":..}              an overlay steps aside or back
//   {"type":"fullscreen","rects":[{x,y,w,h}..]}         the other programs' visible full-screen windows
//   {"type":"keyboard","label":..,"wanted":..}          a page wants the keyboard or no longer
//   {"type":"page-stopped","label":..}                  a page starts (re)loading or its web process ended
//   {"type":"user-idle-watch","ok":..,"error":..}       whether the session tells when the user is idle
// In (stdin), "<id> <verb> [arguments]":
//   eval <label> <expression>   awaited, JSON-serialisable result
//   windows                     the probe's description of every window
//   monitors                    the shell's monitor list
//   close <label>               a window manager's close request
//   mute <event> / unmute <event>
//   quit <code>
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>

#include "host/assets.h"
#include "host/platform/linux/e2e/probe.h"

namespace brindlow::linux_shell {
namespace {

using nlohmann::json;

// Keeps one JSON line whole when several threads print at the same time.
std::mutex g_out_mutex;

// Without indentation a value stays on a single line, as line breaks inside strings are escaped.
// Invalid UTF-8 is replaced, where the default handler would throw. The flush matters because
// stdout into a pipe is buffered in blocks, and a test would otherwise wait for a line that is
// still in memory.
void print(const json& line) {
  const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  std::lock_guard lock(g_out_mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Parses without exceptions: "12" becomes the number 12 and {"a":1} an object, while hello, or an
// empty text, is kept as a string.
json parse_or_text(std::string_view text) {
  auto v = json::parse(text, nullptr, false);
  return v.is_discarded() ? json(std::string(text)) : v;
}

// Stands between the host and the real platform, forwarding calls and printing a line for those a
// test may want to follow. Where the line comes before the forwarded call it tells what was asked,
// not that it worked; where it comes after, the call has returned. Keep that order when changing a
// method, since tests may act as soon as they read a line. The wrapped platform is held by
// reference and must outlive this object.
class TapPlatform final : public Platform {
 public:
  explicit TapPlatform(LinuxPlatform& inner) : inner_(inner), probe_(inner) {}

  // Hands the inner platform a second set of hooks, each wrapper holding its own copy of the
  // original. tapped starts out empty, so a hook not assigned here does not reach the platform at
  // all.
  Result<int> run(const ShellConfig& config, ShellHooks hooks) override {
    ShellHooks tapped;
    tapped.command = [cmd = hooks.command](const std::string& label, const std::string& message) {
      // The real handler runs first, because the line also carries its answer. Without a handler
      // the page gets a failed reply.
      CommandReply reply = cmd ? cmd(label, message) : CommandReply{false, "no handler"};
      // Only modest messages are echoed parsed: a test may send absurd ones.
      json call = message.size() < 65536 ? parse_or_text(message) : json("(large message)");
      // A message may be any JSON or plain text. {"command":"save","args":[1]} prints "save" and
      // [1]; a bare string or an array prints null for both.
      const bool named = call.is_object() && call.contains("command");
      print({{"type", "command"},
             {"label", label},
             {"command", named ? call["command"] : json(nullptr)},
             {"args", named && call.contains("args") ? call["args"] : json(nullptr)},
             {"ok", reply.ok},
             {"reply", reply.ok ? parse_or_text(reply.body) : json(reply.body)}});
      // The page gets the reply untouched; parsing its body was for the printed line alone.
      return reply;
    };
    tapped.close_requested = [close = hooks.close_requested](const std::string& label) {
      print({{"type", "close-requested"}, {"label", label}});
      if (close) close(label);
    };
    tapped.compositing_changed = [changed = hooks.compositing_changed](bool composited) {
      print({{"type", "compositing"}, {"composited", composited}});
      if (changed) changed(composited);
    };
    // Passed on as it is, so drawing leaves no line in the output.
    tapped.drawn = hooks.drawn;
    tapped.page_stopped = [stopped = hooks.page_stopped](const std::string& label) {
      print({{"type", "page-stopped"}, {"label", label}});
      if (stopped) stopped(label);
    };
    tapped.setup = [this, setup = hooks.setup]() {
      Status s = setup ? setup() : Status::success();
      if (s.ok) {
        // Listening starts before "ready" is printed, so a test may send its first line as soon as
        // it reads that. A failed setup does neither.
        watch_stdin();
        print({{"type", "ready"}});
      }
      return s;
    };
    print({{"type", "starting"}});
    Result<int> r = inner_.run(config, std::move(tapped));
    // Printed once the inner loop has returned: a normal end has a code, a failed run has null for
    // the code and the reason in "error".
    print({{"type", "exit"}, {"code", r.ok() ? json(*r.value) : json(nullptr)}, {"error", r.error}});
    return r;
  }
  void request_exit(int code) override { inner_.request_exit(code); }
  bool on_event_loop_thread() const override { return inner_.on_event_loop_thread(); }
  Status post(std::function<void()> task) override { return inner_.post(std::move(task)); }
  Status post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    return inner_.post_after(delay, std::move(task));
  }
  bool has_window(std::string_view label) override { return inner_.has_window(label); }
  std::vector<std::string> window_labels() override { return inner_.window_labels(); }
  Status create_window(const WindowOptions& options) override { return inner_.create_window(options); }
  // The line carries the position asked for and comes before the move; whether the move succeeded
  // shows only in the returned status.
  Status set_position(std::string_view label, int32_t x, int32_t y) override {
    print({{"type", "place"}, {"label", label}, {"x", x}, {"y", y}});
    return inner_.set_position(label, x, y);
  }
  Status set_size(std::string_view label, uint32_t w, uint32_t h) override {
    return inner_.set_size(label, w, h);
  }
  Status set_always_on_top(std::string_view label, bool on) override {
    return inner_.set_always_on_top(label, on);
  }
  Status set_visible_on_all_workspaces(std::string_view label, bool on) override {
    return inner_.set_visible_on_all_workspaces(label, on);
  }
  Status set_ignore_mouse(std::string_view label, bool ignore) override {
    // Logged once the shape is in place, so a test that waits for this line
    // may click at once.
    Status s = inner_.set_ignore_mouse(label, ignore);
    print({{"type", "ignore-mouse"}, {"label", label}, {"ignore", ignore}});
    return s;
  }
  bool routes_by_hit_regions() const override { return inner_.routes_by_hit_regions(); }
  Status set_input_regions(std::string_view label, const std::vector<PixelRect>& rects) override {
    // Logged once the region is in place, so a test that waits for this line
    // may point at it at once.
    Status s = inner_.set_input_regions(label, rects);
    nlohmann::json list = nlohmann::json::array();
    // Each rectangle becomes a bare array: one at 10,20 that is 300 wide and 40 high is printed as
    // [10,20,300,40].
    for (const PixelRect& r : rects) list.push_back({r.x, r.y, r.w, r.h});
    print({{"type", "input-regions"}, {"label", label}, {"rects", list}});
    return s;
  }
  Status destroy_window(std::string_view label) override {
    print({{"type", "destroy"}, {"label", label}});
    return inner_.destroy_window(label);
  }
  Result<double> scale_factor(std::string_view label) override { return inner_.scale_factor(label); }
  Result<PhysicalPosition> outer_position(std::string_view label) override {
    return inner_.outer_position(label);
  }
  Result<DesktopRect> window_rect(std::string_view label) override { return inner_.window_rect(label); }
  bool composited() override { return inner_.composited(); }
  bool software_gl() const override { return inner_.software_gl(); }
  Status set_visible_shape(std::string_view label,
                           const std::optional<std::vector<PixelRect>>& rects) override {
    // No list at all prints "whole" as true with a count of 0, while an empty list prints false
    // with the same 0, so a test has to look at both. The rectangles themselves are left out.
    print({{"type", "shape"}, {"label", label}, {"whole", !rects}, {"rects", rects ? rects->size() : 0}});
    return inner_.set_visible_shape(label, rects);
  }
  Result<AlphaGrid> sample_alpha(std::string_view label, uint32_t cell) override {
    return inner_.sample_alpha(label, cell);
  }
  // Each look at the layout, so a test can tell that one has passed.
  Result<std::vector<Monitor>> available_monitors(std::string_view label) override {
    print({{"type", "monitors-read"}});
    return inner_.available_monitors(label);
  }
  Result<std::optional<Monitor>> primary_monitor(std::string_view label) override {
    return inner_.primary_monitor(label);
  }
  Result<std::optional<Monitor>> current_monitor(std::string_view label) override {
    return inner_.current_monitor(label);
  }
  Result<CursorPosition> cursor_position() override { return inner_.cursor_position(); }
  Result<bool> any_mouse_button_down() override { return inner_.any_mouse_button_down(); }
  Status release_pointer() override {
    print({{"type", "release-pointer"}});
    return inner_.release_pointer();
  }
  Status hold_pointer(std::string_view label) override {
    // Called before printing because the line reports whether it worked.
    Status s = inner_.hold_pointer(label);
    print({{"type", "hold-pointer"}, {"label", label}, {"ok", s.ok}});
    return s;
  }
  bool can_wait_for_pointer() const override { return inner_.can_wait_for_pointer(); }
  void wait_for_pointer(std::chrono::milliseconds timeout) override { inner_.wait_for_pointer(timeout); }
  void wake_pointer_wait() override { inner_.wake_pointer_wait(); }
  // Prints the same kind of line as emit_latest, so the output does not tell which of the two sent
  // an event. The payload is forwarded as it came, muted or not.
  Status emit_to(std::string_view label, std::string_view event, std::string_view payload) override {
    log_event(label, event, payload);
    return inner_.emit_to(label, event, payload);
  }
  Status emit_latest(std::string_view label, std::string_view event, std::string_view payload) override {
    log_event(label, event, payload);
    return inner_.emit_latest(label, event, payload);
  }
  Status emit_all(std::string_view event, std::string_view payload) override {
    // The star takes the place of a label, as the event is addressed to all pages.
    log_event("*", event, payload);
    return inner_.emit_all(event, payload);
  }
  Status register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) override {
    // The wrapper owns a copy of the handler, since it is called long after this method has
    // returned. The line comes out before the handler runs.
    return inner_.register_shortcut(shortcut, [handler](ShortcutState state) {
      print({{"type", "shortcut"}, {"state", state == ShortcutState::Pressed ? "pressed" : "released"}});
      if (handler) handler(state);
    });
  }
  Status unregister_shortcut(const Shortcut& shortcut) override {
    return inner_.unregister_shortcut(shortcut);
  }
  Status create_tray(const TrayConfig& config) override {
    // The caller's configuration is const, so the two callbacks are replaced in a copy and the
    // rest of it goes through unchanged.
    TrayConfig tapped = config;
    tapped.on_icon_event = [h = config.on_icon_event](const TrayIconEvent& ev) {
      // Picked by the enum's number, 0 giving "left" and 2 "middle", so this table must follow the
      // order and length of that enum.
      static const char* buttons[] = {"left", "right", "middle"};
      print({{"type", "tray-icon"},
             {"button", buttons[static_cast<int>(ev.button)]},
             {"state", ev.state == ButtonState::Pressed ? "pressed" : "released"}});
      if (h) h(ev);
    };
    tapped.on_menu_item = [h = config.on_menu_item](const std::string& id) {
      print({{"type", "tray-menu"}, {"id", id}});
      if (h) h(id);
    };
    return inner_.create_tray(tapped);
  }
  InstanceClaim claim_instance(std::string_view name, InstanceHandlers handlers) override {
    // The old handler is moved into the wrapper before the wrapper is stored in its place, so the
    // wrapper calls the original and not itself.
    handlers.action = [h = std::move(handlers.action)](std::string_view action) {
      // Without a handler every action counts as unknown. The answer goes back to the caller as
      // well as into the line.
      const bool known = h && h(action);
      print({{"type", "action"}, {"name", action}, {"known", known}});
      return known;
    };
    const InstanceClaim claim = inner_.claim_instance(name, std::move(handlers));
    // Indexed by the claim's number, so the names must stay in the order of InstanceClaim.
    static const char* names[] = {"first", "already-running", "no-session-bus"};
    print({{"type", "instance"}, {"claim", names[static_cast<int>(claim)]}});
    return claim;
  }
  ActionReply send_action(std::string_view name, std::string_view action) override {
    return inner_.send_action(name, action);
  }
  HotkeyReach hotkey_reach() const override { return inner_.hotkey_reach(); }
  Status set_shown(std::string_view label, bool shown) override {
    print({{"type", "shown"}, {"label", label}, {"shown", shown}});
    return inner_.set_shown(label, shown);
  }
  Status watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) override {
    // The line lists the full-screen windows alone, but on_change receives the complete list. When
    // the last of them leaves, an empty "rects" is printed, which is how a test sees the end of
    // it.
    return inner_.watch_fullscreen([on_change](std::vector<DesktopWindow> windows) {
      json rects = json::array();
      for (const DesktopWindow& w : windows) {
        if (w.fullscreen)
          rects.push_back({{"x", w.rect.x}, {"y", w.rect.y}, {"w", w.rect.width}, {"h", w.rect.height}});
      }
      print({{"type", "fullscreen"}, {"rects", rects}});
      if (on_change) on_change(std::move(windows));
    });
  }
  Status watch_user_idle(std::chrono::milliseconds idle_after, std::function<void(bool)> on_change) override {
    // Only the outcome of setting up the watch is printed; later changes between idle and active
    // go to on_change without a line.
    Status s = inner_.watch_user_idle(idle_after, std::move(on_change));
    print({{"type", "user-idle-watch"}, {"ok", s.ok}, {"error", s.error}});
    return s;
  }
  Status release_focus() override { return inner_.release_focus(); }
  Status set_keyboard(std::string_view label, bool wanted) override {
    print({{"type", "keyboard"}, {"label", label}, {"wanted", wanted}});
    return inner_.set_keyboard(label, wanted);
  }
  std::string user_config_dir() override { return inner_.user_config_dir(); }
  Result<std::string> executable_path() override { return inner_.executable_path(); }
  Result<std::optional<std::string>> read_file(const std::string& path) override {
    return inner_.read_file(path);
  }
  Status write_file(const std::string& path, const std::string& contents) override {
    return inner_.write_file(path, contents);
  }
  Status remove_file(const std::string& path) override { return inner_.remove_file(path); }

 private:
  // Muting silences the printed line and nothing else: the emit methods forward the event after
  // this returns. The inner block lets go of mute_mutex_ before print takes the output lock.
  void log_event(std::string_view to, std::string_view event, std::string_view payload) {
    {
      std::lock_guard lock(mute_mutex_);
      if (muted_.count(std::string(event))) return;
    }
    print({{"type", "event"}, {"to", to}, {"event", event}, {"payload", parse_or_text(payload)}});
  }

  // Hooks stdin into the GLib main loop, so handle runs on the thread of that loop. The callback
  // holds a bare pointer to this object, which therefore has to exist for as long as the loop
  // runs.
  void watch_stdin() {
    GIOChannel* channel = g_io_channel_unix_new(0);
    g_io_add_watch(
        channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](GIOChannel* ch, GIOCondition, gpointer self) -> gboolean {
          gchar* line = nullptr;
          gsize length = 0;
          // Takes one line per call. The channel allocates the text, and both ways out of the
          // callback free it.
          GIOStatus status = g_io_channel_read_line(ch, &line, &length, nullptr, nullptr);
          if (status == G_IO_STATUS_NORMAL && line) {
            std::string text(line, length);
            g_free(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            static_cast<TapPlatform*>(self)->handle(text);
            return TRUE;
          }
          // The pointer is still null when nothing was read, which g_free accepts.
          g_free(line);
          return status == G_IO_STATUS_AGAIN ? TRUE : FALSE;  // EOF: stop listening
        },
        this);
    // The watch keeps its own reference to the channel, so this one can be dropped at once.
    g_io_channel_unref(channel);
  }

  // Splits off the id and the verb and leaves the remaining words to each branch. Every verb is
  // answered under its id, also an unknown one; an empty line gives an empty id and an empty verb
  // and ends up there too.
  void handle(const std::string& line) {
    std::istringstream in(line);
    std::string id, verb;
    in >> id >> verb;
    // Copies the id, because the answer to an eval may come after this method has returned and its
    // locals are gone.
    auto reply = [id](bool ok, json value) {
      json out = {{"type", "reply"}, {"id", id}, {"ok", ok}};
      // One value serves both outcomes: it appears under "value" on success and under "error"
      // otherwise.
      out[ok ? "value" : "error"] = std::move(value);
      print(out);
    };
    if (verb == "eval") {
      std::string label;
      in >> label;
      std::string expression;
      // Takes the rest of the line, spaces included: "7 eval main 1 + 1" gives the id 7, the label
      // main and the expression " 1 + 1" with its leading blank.
      std::getline(in, expression);
      probe_.evaluate(label, expression, [reply](bool ok, std::string result) {
        // A successful result is JSON text and is embedded parsed; an error message stays a string
        // even if it happens to look like JSON.
        reply(ok, ok ? parse_or_text(result) : json(result));
      });
    } else if (verb == "windows") {
      reply(true, probe_.windows());
    } else if (verb == "monitors") {
      auto m = inner_.available_monitors("main");
      json list = json::array();
      // A failed query has no value and is walked as an empty list; the reply's "ok" then says
      // that it failed.
      for (const Monitor& mon : m.value.value_or(std::vector<Monitor>{})) {
        list.push_back(
            {{"x", mon.x}, {"y", mon.y}, {"width", mon.width}, {"height", mon.height}, {"scale", mon.scale}});
      }
      auto primary = inner_.primary_monitor("main");
      json p = nullptr;
      // Two things can be absent here: the query may fail, or it may succeed without there being a
      // primary monitor. Both leave null.
      if (primary.ok() && *primary.value) p = {{"x", (*primary.value)->x}, {"y", (*primary.value)->y}};
      reply(m.ok(), {{"monitors", list}, {"primary", p}});
    } else if (verb == "close") {
      std::string label;
      in >> label;
      // The label comes back in either case, so a failed close has the label as its "error" and
      // not a reason.
      reply(probe_.close(label), label);
    } else if (verb == "mute" || verb == "unmute") {
      std::string event;
      in >> event;
      // The lock is held while the reply is printed, so mute_mutex_ is taken before g_out_mutex
      // here. log_event does not hold both, and code that holds the output lock must not ask for
      // this one.
      std::lock_guard lock(mute_mutex_);
      if (verb == "mute") {
        muted_.insert(event);
      } else {
        muted_.erase(event);
      }
      reply(true, event);
    } else if (verb == "quit") {
      // A missing or unreadable number leaves 0.
      int code = 0;
      in >> code;
      // Answered before the exit is requested, so the reply is written out ahead of the "exit"
      // line.
      reply(true, code);
      inner_.request_exit(code);
    } else {
      reply(false, "unknown verb " + verb);
    }
  }

  LinuxPlatform& inner_;
  Probe probe_;
  // Guards muted_, which handle changes and log_event reads.
  std::mutex mute_mutex_;
  std::set<std::string> muted_;
};

// BRINDLOW_E2E_PAGE_DIR serves another page (the bench's reference page) from
// a directory instead of the embedded one, so it runs on this very host.
// Only plain names inside that directory are served; a name it lacks (the
// tray icon) comes from the embedded tree.
std::optional<AssetData> page_from_dir(const std::string& dir, std::string_view path) {
  // Cuts the name at the first ? or #: "/app.js?v=2" becomes "/app.js". With neither present, npos
  // makes substr take the whole path.
  const size_t query = path.find_first_of("?#");
  std::string name(path.substr(0, query));
  if (name.empty() || name == "/") name = "/index.html";
  // dir and name are simply joined below, so the name has to bring its own slash: "icon.png"
  // becomes "/icon.png".
  if (name.front() != '/') name.insert(0, 1, '/');
  // Matches two dots anywhere, so a name such as "/a..b.js" is turned down as well and is then
  // looked up in the embedded tree.
  if (name.find("..") != std::string::npos || name.find('\\') != std::string::npos) return std::nullopt;
  gchar* bytes = nullptr;
  gsize size = 0;
  const std::string file = dir + name;
  if (!g_file_get_contents(file.c_str(), &bytes, &size, nullptr)) return std::nullopt;
  // Built with the size, so a picture containing zero bytes is kept whole. The type follows the
  // completed name, which gives "/" the type of index.html.
  AssetData data{std::string(bytes, size), std::string(content_type_for(name))};
  g_free(bytes);
  return data;
}

}  // namespace

// Wraps the platform and hands the wrapper to host together with the function that finds page
// files. The wrapper is a local of this call, so host must not keep a reference to it after
// returning.
int run_with_control_channel(
    LinuxPlatform& platform,
    const std::function<int(Platform&, std::function<std::optional<AssetData>(std::string_view)>)>& host) {
  TapPlatform tap(platform);
  // An unset and an empty variable mean the same: the embedded page is served.
  if (const char* dir = g_getenv("BRINDLOW_E2E_PAGE_DIR"); dir && *dir) {
    // The lambda holds its own copy of the directory name, since the text from g_getenv may change
    // or go away when the environment is altered.
    return host(tap, [root = std::string(dir)](std::string_view path) {
      if (auto own = page_from_dir(root, path)) return own;
      return embedded_assets().find(path);
    });
  }
  return host(tap,
              [](std::string_view path) -> std::optional<AssetData> { return embedded_assets().find(path); });
}

}  // namespace brindlow::linux_shell
