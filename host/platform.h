// The shell operations the host's logic needs, and nothing else. A backend
// (GTK + WebKitGTK on X11 or Wayland) implements this; the tests use a fake.
// No toolkit type may appear here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlow {

// Outcome of a shell call. Failures carry the shell's error text.
struct Status {
  bool ok = true;
  std::string error;
  static Status success() { return {}; }
  static Status failure(std::string text) { return {false, std::move(text)}; }
};

template <class T>
struct Result {
  std::optional<T> value;
  std::string error;
  bool ok() const { return value.has_value(); }
  static Result of(T v) { return {std::move(v), {}}; }
  static Result failure(std::string text) { return {std::nullopt, std::move(text)}; }
};

// A monitor as the shell reports it: physical pixels of the virtual desktop.
struct Monitor {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  double scale = 1.0;  // physical pixels per CSS pixel
  bool operator==(const Monitor&) const = default;
};

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// A rectangle of one window, in its physical pixels from its top-left corner.
struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool operator==(const PixelRect&) const = default;
};

// What a window shows, coarsely: the mean alpha of each `cell` x `cell` block
// of its physical pixels, row-major, `cols` x `rows` values; `peak` (empty
// when unknown) the brightest premultiplied colour channel of each block, so
// a translucent shadow (dark on its own) can be told from a translucent colour.
struct AlphaGrid {
  uint32_t cell = 1;
  uint32_t cols = 0;
  uint32_t rows = 0;
  std::vector<uint8_t> alpha;
  std::vector<uint8_t> peak;
};

struct CursorPosition {
  double x = 0;
  double y = 0;
};

struct WindowOptions {
  std::string label;
  std::string page = "index.html";
  std::string title = "Brindlow";
  // Logical size and centring only matter for the configured home window;
  // satellites are placed right after creation.
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
  bool centered = false;
  bool transparent = true;
  bool decorations = false;
  bool shadow = false;
  bool always_on_top = true;
  bool skip_taskbar = true;
  bool resizable = false;
  bool minimizable = false;
  bool maximizable = false;
  bool closable = true;
  bool visible = true;
  bool focusable = true;
  bool focused = true;
};

// A parsed accelerator. `code` is a physical key code name as pages know it
// ("Backquote", "KeyA", "Digit1", "F5", "ArrowUp", "Space", ...).
enum Modifier : uint32_t {
  kModShift = 1u << 0,
  kModControl = 1u << 1,
  kModAlt = 1u << 2,
  kModSuper = 1u << 3,
};

struct Shortcut {
  uint32_t modifiers = 0;
  std::string code;
  bool operator==(const Shortcut&) const = default;
};

enum class ShortcutState { Pressed, Released };

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4, row-major, straight alpha
};

struct MenuEntry {
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
  bool separator = false;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Pressed, Released };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Released;
};

struct TrayConfig {
  std::string id;
  std::string tooltip;
  RgbaImage icon;
  std::vector<MenuEntry> menu;
  bool menu_on_left_click = false;
  std::function<void(const TrayIconEvent&)> on_icon_event;
  std::function<void(const std::string& item_id)> on_menu_item;
};

// A rectangle of the virtual desktop in physical pixels.
struct DesktopRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const DesktopRect&) const = default;
};

// A window of another program that the user can see (mapped, not minimised,
// on the current workspace), as `watch_fullscreen` lists it.
struct DesktopWindow {
  DesktopRect rect;
  bool fullscreen = false;
  bool operator==(const DesktopWindow&) const = default;
};

// Outcome of asking the session for the program's well-known name.
enum class InstanceClaim {
  First,           // we own the name: this is the one running copy
  AlreadyRunning,  // another copy owns it and has been asked to show itself
  NoSessionBus,    // no session to ask: run on our own
};

// A bridge call's outcome: `ok` with `body` the JSON answer, or a rejection
// with `body` the error text.
struct CommandReply {
  bool ok = true;
  std::string body;
};

// A file of the embedded page, decompressed.
struct AssetData {
  std::string bytes;
  std::string content_type;
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowOptions main_window;  // created by the shell before `setup` runs
  std::optional<RgbaImage> default_icon;
  std::function<std::optional<AssetData>(std::string_view path)> assets;
};

struct ShellHooks {
  // Runs once on the event-loop thread after the configured window exists.
  // A returned failure stops the program.
  std::function<Status()> setup;
  // A page posted a call: `message` is its text exactly as the page sent it
  // (a JSON object naming the command and its arguments), unparsed.
  std::function<CommandReply(const std::string& caller_label, const std::string& message)> command;
  // The user or the page asked a window to close.
  std::function<void(const std::string& label)> close_requested;
  // Runs once on the event-loop thread after the loop has stopped and every
  // task still queued has been destroyed unrun, before the shell tears its
  // windows down: threads that call into the shell end here.
  std::function<void()> stopped;
  // Runs on the event-loop thread when a compositing manager starts or stops.
  std::function<void(bool composited)> compositing_changed;
  // Runs on the event-loop thread after a window has put a new picture of
  // its page on screen.
  std::function<void(const std::string& label)> drawn;
  // Runs on the event-loop thread when a window's page starts (re)loading or
  // its web process ends: events sent to it before then are lost.
  std::function<void(const std::string& label)> page_stopped;
};

// Every method may be called from any thread unless it says otherwise; a
// backend marshals to its UI thread itself.
class Platform {
 public:
  virtual ~Platform() = default;

  // Builds the shell, creates the configured window, runs `setup`, then the
  // event loop until an exit is requested. Returns the exit code, or a
  // failure when the shell could not start or setup failed.
  virtual Result<int> run(const ShellConfig& config, ShellHooks hooks) = 0;
  virtual void request_exit(int code) = 0;
  virtual bool on_event_loop_thread() const = 0;
  // Queues `task` on the event-loop thread and returns at once. A task the
  // loop will not run (refused, or still queued when the loop stops) is
  // destroyed unrun, so whatever it owns can tell its waiter.
  virtual Status post(std::function<void()> task) = 0;
  // Like `post`, run no sooner than `delay` from now.
  virtual Status post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

  // Windows, by label.
  virtual bool has_window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual Status create_window(const WindowOptions& options) = 0;
  virtual Status set_position(std::string_view label, int32_t x, int32_t y) = 0;  // physical px
  virtual Status set_size(std::string_view label, uint32_t width, uint32_t height) = 0;
  virtual Status set_always_on_top(std::string_view label, bool on) = 0;
  virtual Status set_visible_on_all_workspaces(std::string_view label, bool on) = 0;
  virtual Status set_ignore_mouse(std::string_view label, bool ignore) = 0;
  // Whether the display server sends the pointer to a window over the
  // regions of `set_input_regions` alone while it ignores the mouse (and over
  // all of it otherwise): with no pointer to read anywhere else, the window
  // then ignores the mouse except while a drag crosses between windows.
  // Fixed once the shell runs.
  virtual bool routes_by_hit_regions() const { return false; }
  // Where the window's page can be touched, in its physical pixels.
  virtual Status set_input_regions(std::string_view label, const std::vector<PixelRect>& rects) {
    (void)label;
    (void)rects;
    return Status::failure("not supported");
  }
  // Closes a window without raising a close request.
  virtual Status destroy_window(std::string_view label) = 0;
  virtual Result<double> scale_factor(std::string_view label) = 0;
  virtual Result<PhysicalPosition> outer_position(std::string_view label) = 0;
  // Where the display server has the window now, in physical px: a window
  // manager may have moved or resized it since it was placed.
  virtual Result<DesktopRect> window_rect(std::string_view label) {
    (void)label;
    return Result<DesktopRect>::failure("not supported");
  }

  // Whether a compositing manager runs: without one a transparent window
  // shows black wherever it is transparent.
  virtual bool composited() = 0;
  // Whether the pages' GL runs on the CPU (no GPU driver): they then leave out
  // what costs a software rasteriser most, such as multisampling. Fixed from
  // start-up on; any thread.
  virtual bool software_gl() const { return false; }
  // Limits what a window shows (its bounding shape) to `rects`; none shows
  // all of it. Event-loop thread only.
  virtual Status set_visible_shape(std::string_view label,
                                   const std::optional<std::vector<PixelRect>>& rects) = 0;
  // The alpha of what the window's page has drawn, in blocks of `cell`
  // physical pixels. Event-loop thread only.
  virtual Result<AlphaGrid> sample_alpha(std::string_view label, uint32_t cell) = 0;

  // Monitors, as seen from a window.
  virtual Result<std::vector<Monitor>> available_monitors(std::string_view label) = 0;
  virtual Result<std::optional<Monitor>> primary_monitor(std::string_view label) = 0;
  virtual Result<std::optional<Monitor>> current_monitor(std::string_view label) = 0;

  // Pointer.
  virtual Result<CursorPosition> cursor_position() = 0;
  virtual Result<bool> any_mouse_button_down() = 0;
  // Lets go of any hold this program has on the pointer, the one a held button
  // gives the window it was pressed in included, so that from now on the
  // window under the pointer receives its moves and the release.
  virtual Status release_pointer() = 0;
  // Sends every move of the pointer and the release of its buttons to `label`
  // until `release_pointer`, wherever the pointer is and whatever of the window
  // shows: a drag carried into a window that shows only what its page draws
  // stays with it.
  virtual Status hold_pointer(std::string_view label) {
    (void)label;
    return Status::failure("not supported");
  }
  // Whether `wait_for_pointer` can sleep until the pointer does something;
  // without it a caller has to keep reading the pointer. Fixed once the shell
  // runs.
  virtual bool can_wait_for_pointer() const { return false; }
  // Sleeps until the pointer moves or a button goes down or up, until
  // `wake_pointer_wait` is called, or until `timeout` has passed. One waiter at
  // a time.
  virtual void wait_for_pointer(std::chrono::milliseconds timeout) { (void)timeout; }
  // Ends the current wait, or the next one at once if none is under way. Any
  // thread.
  virtual void wake_pointer_wait() {}

  // Events to pages; the payload is already JSON text.
  virtual Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) = 0;
  virtual Status emit_all(std::string_view event, std::string_view payload_json) = 0;
  // Like `emit_to` for a stream where only the newest value matters: while an
  // earlier emit of the same event to the same window waits for delivery,
  // this one takes its place instead of queuing behind it.
  virtual Status emit_latest(std::string_view label, std::string_view event,
                             std::string_view payload_json) = 0;

  // Global shortcuts: event-loop thread only.
  virtual Status register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) = 0;
  virtual Status unregister_shortcut(const Shortcut& shortcut) = 0;

  // Tray icon with its menu: event-loop thread only.
  virtual Status create_tray(const TrayConfig& config) = 0;

  // --- Living beside the user's other windows ---
  // A backend without these answers with failures and the host goes on
  // without the feature.

  // Before `run`: claims the session-wide `name`. When another copy holds it,
  // asks that copy to show itself; the holder's `on_activated` then runs on
  // its event-loop thread.
  virtual InstanceClaim claim_instance(std::string_view name, std::function<void()> on_activated) {
    (void)name;
    (void)on_activated;
    return InstanceClaim::NoSessionBus;
  }
  // Maps or unmaps a window without giving it the keyboard focus.
  virtual Status set_shown(std::string_view label, bool shown) {
    (void)label;
    (void)shown;
    return Status::failure("not supported");
  }
  // Reports, on the event-loop thread, the other programs' visible windows in
  // stacking order (bottom first), whether each is full-screen, active or not;
  // once now and then at every change of their state, the stacking or the
  // active window.
  virtual Status watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) {
    (void)on_change;
    return Status::failure("not supported");
  }
  // Reports, on the event-loop thread, the user going idle (true) once the
  // session has seen no input for `idle_after`, and becoming active again
  // (false); once now and then at every change. For sessions where the pointer
  // cannot tell (it only moves over our own windows there); a session where it
  // can, or that offers no idle notice, answers a failure.
  virtual Status watch_user_idle(std::chrono::milliseconds idle_after,
                                 std::function<void(bool idle)> on_change) {
    (void)idle_after;
    (void)on_change;
    return Status::failure("not supported");
  }
  // Hands the keyboard focus back to the window that had it before one of
  // ours took it; nothing when none of ours has it.
  virtual Status release_focus() { return Status::failure("not supported"); }
  // Whether `label` wants the keyboard. Overlays never take it on their own (a
  // click on one leaves the keyboard where it was); wanting it makes the
  // window active, and no longer wanting it hands the keyboard back to the
  // window that had it.
  virtual Status set_keyboard(std::string_view label, bool wanted) {
    (void)label;
    (void)wanted;
    return Status::failure("not supported");
  }

  // The user's files, for the login entry.
  virtual std::string user_config_dir() { return {}; }
  virtual Result<std::string> executable_path() { return Result<std::string>::failure("not supported"); }
  // None when the file does not exist.
  virtual Result<std::optional<std::string>> read_file(const std::string& path) {
    (void)path;
    return Result<std::optional<std::string>>::failure("not supported");
  }
  // Replaces the file whole (never half-written), creating its folders.
  virtual Status write_file(const std::string& path, const std::string& contents) {
    (void)path;
    (void)contents;
    return Status::failure("not supported");
  }
  // Succeeds when the file is gone afterwards.
  virtual Status remove_file(const std::string& path) {
    (void)path;
    return Status::failure("not supported");
  }
};

}  // namespace brindlow
