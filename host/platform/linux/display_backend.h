// What differs between the display systems GTK runs on: where a window goes,
// how the pointer reaches it, the monitors, global keys and the other
// programs' windows. LinuxPlatform keeps what they share (GTK, WebKit, the
// tray, the queue) and hands these to the backend it started on.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "host/platform.h"

namespace brindlow::linux_shell {

struct OverlayWindow;

// What the end-to-end probe reports of one window, as the display server
// has it; physical pixels.
struct WindowReport {
  std::optional<unsigned long> xid;
  std::optional<DesktopRect> rect;
  int depth = 0;
  bool mapped = false;
  std::vector<PixelRect> input_shape;  // logical pixels of the window
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // Main thread, once GTK is up and before any window exists.
  virtual Status start() = 0;
  // Main thread, after the loop and the threads calling in have stopped,
  // before the windows go.
  virtual void stop() = 0;

  // Window set-up, main thread: before the window is realized, then after.
  virtual void prepare_window(OverlayWindow& w, const WindowOptions& o) = 0;
  virtual void window_realized(OverlayWindow& w, const WindowOptions& o) = 0;
  // Where the window takes the pointer, from `ignore_mouse` and its hit
  // regions. Main thread.
  virtual void apply_input_shape(OverlayWindow& w) = 0;
  // Whether the display server routes the pointer by the hit regions alone,
  // so the host never has to switch a window's mouse handling.
  virtual bool routes_by_hit_regions() const { return false; }
  // A close asked of the window, main thread: whether the user asked it. A
  // close the display system made (an output gone) is the backend's to
  // handle, and the host's display check follows the outputs.
  virtual bool close_is_the_users(OverlayWindow&) { return true; }
  // Whether a window's configure says where it is on the desktop; a layer
  // surface's always says 0,0, its output says where it is.
  virtual bool configure_tells_position() const { return true; }
  // Main thread.
  virtual WindowReport describe(OverlayWindow& w) = 0;

  // The Platform calls of the same names; any thread unless Platform says
  // otherwise.
  virtual Status set_position(std::string_view label, int32_t x, int32_t y) = 0;
  virtual Status set_size(std::string_view label, uint32_t width, uint32_t height) = 0;
  virtual Result<DesktopRect> window_rect(std::string_view label) = 0;
  virtual Result<PhysicalPosition> outer_position(std::string_view label) = 0;
  virtual Status set_always_on_top(std::string_view label, bool on) = 0;
  virtual Status set_visible_on_all_workspaces(std::string_view label, bool on) = 0;

  virtual Status set_visible_shape(std::string_view label,
                                   const std::optional<std::vector<PixelRect>>& rects) = 0;
  virtual Result<AlphaGrid> sample_alpha(std::string_view label, uint32_t cell) = 0;

  virtual Result<std::vector<Monitor>> available_monitors() = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::optional<Monitor>> current_monitor(std::string_view label) = 0;

  virtual Result<CursorPosition> cursor_position() = 0;
  virtual Result<bool> any_mouse_button_down() = 0;
  virtual Status release_pointer() = 0;
  virtual Status hold_pointer(std::string_view label) = 0;
  virtual bool can_wait_for_pointer() const = 0;
  virtual void wait_for_pointer(std::chrono::milliseconds timeout) = 0;
  virtual void wake_pointer_wait() = 0;

  // Main thread.
  virtual Status register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) = 0;
  virtual Status unregister_shortcut(const Shortcut& shortcut) = 0;

  virtual Status set_shown(std::string_view label, bool shown) = 0;
  virtual Status watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) = 0;
  virtual Status release_focus() = 0;
  virtual Status set_keyboard(std::string_view label, bool wanted) = 0;
};

}  // namespace brindlow::linux_shell
