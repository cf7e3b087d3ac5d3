// A scripted, thread-safe platform for the host's tests and fuzzer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/platform.h"

namespace brindlow::testing {

class FakePlatform : public Platform {
 public:
  struct Window {
    WindowOptions options;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool ignore_mouse = false;
    std::optional<std::vector<PixelRect>> input_regions = std::nullopt;  // none: never set
    bool always_on_top = false;
    bool all_workspaces = false;
    bool shown = true;
  };
  // `target` is the label, or "*" for an event to every window.
  struct Emitted {
    std::string target;
    std::string event;
    std::string payload;
    bool operator==(const Emitted&) const = default;
  };
  // A visible shape set on a window; none means the whole window.
  struct ShapeCall {
    std::string label;
    std::optional<std::vector<PixelRect>> rects;
    bool operator==(const ShapeCall&) const = default;
  };
  struct IgnoreSwitch {
    std::string label;
    bool ignore;
    bool operator==(const IgnoreSwitch&) const = default;
  };

  FakePlatform();

  // --- scripting ---
  // `primary_index` names the primary in the list; none means no primary.
  void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary_index = 0);
  // Overrides the primary with a monitor that need not be listed.
  void set_primary_monitor(std::optional<Monitor> m);
  void fail_monitor_list(bool fail);
  void set_current_monitor(std::optional<Monitor> m);
  void add_window(const std::string& label);
  void fail_create(const std::string& label, std::string error);
  void fail_position(const std::string& label, bool fail);
  void set_window_scale(const std::string& label, std::optional<double> scale);
  void set_cursor(double x, double y);
  void fail_cursor(bool fail);
  void set_buttons_down(bool down);
  // Lets `wait_for_pointer` sleep until a wake or a new cursor position. It
  // never ends on its timeout, so a wake the host forgets leaves the loop
  // asleep.
  void allow_pointer_wait(bool on);
  // A wait is under way and nothing has woken it yet.
  bool pointer_asleep() const;
  void refuse_shortcut(const std::string& code, std::string error);
  void fail_tray(std::string error);
  void fail_post(bool fail);
  void set_composited(bool on);
  // A display server that routes the pointer by the input regions.
  void set_routes_by_hit_regions(bool on) { routes_by_hit_regions_ = on; }
  void set_software_gl(bool on) { software_gl_ = on; }
  // What `sample_alpha` answers for the label; none makes it fail.
  void set_alpha(const std::string& label, std::optional<AlphaGrid> grid);
  // Runs on the loop thread right after setup succeeds, inside `run`.
  void set_script(std::function<void(FakePlatform&)> script);
  // `run` does not create the configured window.
  void omit_main_window();
  // The calling thread becomes the event-loop thread.
  void become_loop_thread();

  // --- driving ---
  // Runs queued tasks on the calling thread; returns how many ran.
  std::size_t run_posted();
  std::size_t pending_tasks() const;
  // Destroys the queued tasks unrun, as a loop that has stopped would.
  void drop_posted();
  // Runs the tasks `post_after` holds, as if their delay had passed; tasks
  // they queue wait for the next call. Returns how many ran.
  std::size_t run_delayed();
  std::size_t pending_delayed() const;
  // Calls the shell hook as the real loop does when a compositor comes or goes.
  void change_compositing(bool on);
  // Calls the shell hook as the real loop does when a page starts (re)loading
  // or its web process ends.
  void stop_page(const std::string& label);
  // Lets the time of every delayed task pass: they join the queue in order.
  void let_time_pass();
  // Delays of the tasks still waiting for their time, in the order posted.
  std::vector<uint32_t> delayed_tasks() const;
  void press_shortcut(const Shortcut& s, ShortcutState state);
  void click_tray_item(const std::string& id);
  void tray_icon_event(const TrayIconEvent& e);
  ShellHooks hooks();

  // --- inspection ---
  std::vector<Emitted> emitted() const;
  std::vector<Emitted> emitted(std::string_view event) const;
  void clear_log();
  std::vector<IgnoreSwitch> ignore_switches() const;
  std::vector<ShapeCall> shape_calls() const;
  void clear_shape_calls();
  std::optional<Window> window(const std::string& label) const;
  std::vector<std::string> destroyed() const;
  std::vector<Shortcut> registered_shortcuts() const;
  std::vector<Shortcut> unregistered_shortcuts() const;
  std::optional<TrayConfig> tray() const;
  std::optional<int> exit_code() const;
  std::optional<ShellConfig> config() const;
  // How often the monitor list was asked for.
  int monitor_queries() const;
  // How often the pointer was let go.
  int pointer_releases() const;
  // The windows that took the pointer, in order.
  std::vector<std::string> pointer_holds() const;
  // A window manager that puts the window `dx` px right of where each of the
  // next `times` moves asked (0: moves land where asked again).
  void wm_shifts(const std::string& label, int32_t dx, int times);
  // A window manager moving the window on its own.
  void wm_move(const std::string& label, int32_t x, int32_t y);
  // How often a window was moved.
  int moves(const std::string& label) const;

  // --- Platform ---
  Result<int> run(const ShellConfig& config, ShellHooks hooks) override;
  void request_exit(int code) override;
  bool on_event_loop_thread() const override;
  Status post(std::function<void()> task) override;
  Status post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool has_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  Status create_window(const WindowOptions& options) override;
  Status set_position(std::string_view label, int32_t x, int32_t y) override;
  Status set_size(std::string_view label, uint32_t width, uint32_t height) override;
  Status set_always_on_top(std::string_view label, bool on) override;
  Status set_visible_on_all_workspaces(std::string_view label, bool on) override;
  Status set_ignore_mouse(std::string_view label, bool ignore) override;
  bool routes_by_hit_regions() const override { return routes_by_hit_regions_; }
  Status set_input_regions(std::string_view label, const std::vector<PixelRect>& rects) override;
  Status destroy_window(std::string_view label) override;
  Result<double> scale_factor(std::string_view label) override;
  Result<PhysicalPosition> outer_position(std::string_view label) override;
  Result<DesktopRect> window_rect(std::string_view label) override;
  bool composited() override;
  bool software_gl() const override { return software_gl_; }
  Status set_visible_shape(std::string_view label,
                           const std::optional<std::vector<PixelRect>>& rects) override;
  Result<AlphaGrid> sample_alpha(std::string_view label, uint32_t cell) override;
  Result<std::vector<Monitor>> available_monitors(std::string_view label) override;
  Result<std::optional<Monitor>> primary_monitor(std::string_view label) override;
  Result<std::optional<Monitor>> current_monitor(std::string_view label) override;
  Result<CursorPosition> cursor_position() override;
  Result<bool> any_mouse_button_down() override;
  Status release_pointer() override;
  Status hold_pointer(std::string_view label) override;
  bool can_wait_for_pointer() const override;
  void wait_for_pointer(std::chrono::milliseconds timeout) override;
  void wake_pointer_wait() override;
  Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) override;
  Status emit_all(std::string_view event, std::string_view payload_json) override;
  // Recorded as `emit_to`: the fake delivers at once, so nothing waits.
  Status emit_latest(std::string_view label, std::string_view event, std::string_view payload_json) override;
  Status register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) override;
  Status unregister_shortcut(const Shortcut& shortcut) override;
  Status create_tray(const TrayConfig& config) override;

  // --- living beside other windows (fake_platform_desktop.cpp) ---
  void set_instance_claim(InstanceClaim claim);
  // What the running copy was given to call when another start asks for it.
  std::function<void()> instance_activation() const;
  // Reports a full-screen change as the window manager watch would.
  void report_windows(std::vector<DesktopWindow> windows);
  // Reports the user going idle or coming back as the session would; whether
  // a watch is offered at all, and what it was asked for.
  void report_user_idle(bool idle);
  void offer_user_idle(bool offered);
  std::optional<std::chrono::milliseconds> user_idle_asked() const;
  // Who wants the keyboard now, by the last `set_keyboard` of each window.
  std::set<std::string> keyboard_wanted() const;
  int focus_releases() const;
  void set_user_files(std::string config_dir, std::string executable);
  void fail_writes(bool fail);
  std::map<std::string, std::string> files() const;
  void put_file(const std::string& path, std::string contents);

  InstanceClaim claim_instance(std::string_view name, std::function<void()> on_activated) override;
  Status set_shown(std::string_view label, bool shown) override;
  Status watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) override;
  Status watch_user_idle(std::chrono::milliseconds idle_after, std::function<void(bool)> on_change) override;
  Status release_focus() override;
  Status set_keyboard(std::string_view label, bool wanted) override;
  std::string user_config_dir() override;
  Result<std::string> executable_path() override;
  Result<std::optional<std::string>> read_file(const std::string& path) override;
  Status write_file(const std::string& path, const std::string& contents) override;
  Status remove_file(const std::string& path) override;

 private:
  Window* find(std::string_view label);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, Window, std::less<>> windows_;
  std::vector<Monitor> monitors_;
  std::optional<Monitor> primary_;
  bool fail_monitors_ = false;
  int monitor_queries_ = 0;
  std::optional<Monitor> current_monitor_;
  std::map<std::string, std::string, std::less<>> create_errors_;
  std::map<std::string, bool, std::less<>> position_fails_;
  std::map<std::string, double, std::less<>> scales_;
  CursorPosition cursor_;
  bool fail_cursor_ = false;
  bool buttons_down_ = false;
  bool pointer_wait_ = false;
  bool pointer_woken_ = false;
  bool pointer_waiting_ = false;
  std::condition_variable pointer_cv_;
  std::map<std::string, std::string> refused_codes_;
  std::optional<std::string> tray_error_;
  bool fail_post_ = false;
  bool stopped_ = false;
  std::function<void(FakePlatform&)> script_;
  bool create_main_ = true;
  std::thread::id loop_thread_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::pair<uint32_t, std::function<void()>>> delayed_;
  bool composited_ = true;
  bool software_gl_ = false;
  std::atomic<bool> routes_by_hit_regions_{false};
  std::map<std::string, AlphaGrid, std::less<>> alpha_;
  std::vector<ShapeCall> shape_calls_;
  int pointer_releases_ = 0;
  std::vector<std::string> pointer_holds_;
  std::map<std::string, std::pair<int32_t, int>, std::less<>> wm_shifts_;
  std::map<std::string, int, std::less<>> moves_;
  std::vector<Emitted> emitted_;
  std::vector<IgnoreSwitch> switches_;
  std::vector<std::string> destroyed_;
  std::vector<std::pair<Shortcut, std::function<void(ShortcutState)>>> shortcuts_;
  std::vector<Shortcut> unregistered_;
  std::optional<TrayConfig> tray_;
  std::optional<int> exit_code_;
  std::optional<ShellConfig> config_;
  ShellHooks hooks_;

  InstanceClaim instance_claim_ = InstanceClaim::First;
  std::function<void()> on_activated_;
  std::function<void(std::vector<DesktopWindow>)> on_fullscreen_;
  bool user_idle_offered_ = true;
  std::optional<std::chrono::milliseconds> user_idle_after_;
  std::function<void(bool)> on_user_idle_;
  std::set<std::string> keyboard_;
  int focus_releases_ = 0;
  std::string config_dir_;
  std::string executable_;
  bool fail_writes_ = false;
  std::map<std::string, std::string> files_;
};

}  // namespace brindlow::testing
