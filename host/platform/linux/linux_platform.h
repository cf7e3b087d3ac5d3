// The real shell: GTK 3 + WebKitGTK 4.1 on X11 or on a Wayland compositor
// with layer shell. Every toolkit call runs on the
// GTK main thread; calls from other threads are marshalled there.
#pragma once

#include <memory>

#include "host/platform.h"
#include "host/platform/linux/backend_choice.h"

namespace brindlow::linux_shell {

// Declared only for the friend line below, so this header does not depend on the test build's
// probe.h, which itself includes this one.
class Probe;

// Construct it, call run, then destroy it. The thread that calls run becomes the main thread, and
// work posted from elsewhere reaches it through one bounded queue that closes when the loop ends.
class LinuxPlatform final : public Platform {
 public:
  // `backend`: the display backend to use whatever the session offers.
  explicit LinuxPlatform(std::optional<BackendKind> backend = std::nullopt);
  // Removes the SIGINT and SIGTERM sources, which carry a raw pointer to this object. It is
  // defined in the .cpp because unique_ptr needs the complete Impl to delete it.
  ~LinuxPlatform() override;
  // The signal sources and Impl's back pointer hold this object's address, so it must not be
  // copied.
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  // Blocks until exit and returns the exit code, or a failure if the display, the main window or
  // the setup hook fails. Setup runs as a task on the loop, after the main window exists. On the
  // way out the queue closes first, then the stopped hook runs and the command worker ends, and
  // only then are the windows destroyed.
  Result<int> run(const ShellConfig& config, ShellHooks hooks) override;
  // May come before the loop runs: the request is remembered, and run then skips the loop. With
  // several calls, the last code stored is the one returned.
  void request_exit(int code) override;
  bool on_event_loop_thread() const override;
  // Never runs the task inline, even on the main thread. Success means queued, not done: tasks
  // still waiting when the queue closes are destroyed unrun, and a full or closed queue refuses
  // new ones.
  Status post(std::function<void()> task) override;
  // A negative delay counts as 0. Success only means the timer is set; when due, the task joins
  // the post queue and is dropped silently if that refuses it.
  Status post_after(std::chrono::milliseconds delay, std::function<void()> task) override;

  bool has_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  Status create_window(const WindowOptions& options) override;
  Status set_position(std::string_view label, int32_t x, int32_t y) override;
  Status set_size(std::string_view label, uint32_t width, uint32_t height) override;
  Status set_always_on_top(std::string_view label, bool on) override;
  Status set_visible_on_all_workspaces(std::string_view label, bool on) override;
  Status set_ignore_mouse(std::string_view label, bool ignore) override;
  bool routes_by_hit_regions() const override;
  Status set_input_regions(std::string_view label, const std::vector<PixelRect>& rects) override;
  Status destroy_window(std::string_view label) override;
  Result<double> scale_factor(std::string_view label) override;
  Result<PhysicalPosition> outer_position(std::string_view label) override;
  Result<DesktopRect> window_rect(std::string_view label) override;

  bool composited() override;
  bool software_gl() const override;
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
  Status emit_latest(std::string_view label, std::string_view event, std::string_view payload_json) override;

  Status register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) override;
  Status unregister_shortcut(const Shortcut& shortcut) override;

  // Waits for the main thread to build the icon. A second call fails while the first icon exists,
  // and a call after the queue has closed reports that the loop has stopped.
  Status create_tray(const TrayConfig& config) override;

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

  // Defined outside this header, so including it does not pull in GTK or WebKit.
  struct Impl;

 private:
  friend class Probe;  // the end-to-end test build's window inspector
  std::unique_ptr<Impl> impl_;
};

}  // namespace brindlow::linux_shell
