// The X11 backend: windows placed by root coordinates, the pointer read from
// the server, key grabs on the root window, the window manager's EWMH lists.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "host/platform/linux/display_backend.h"
#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/x11/desktop_watch.h"
#include "host/platform/linux/x11/hotkey.h"

namespace brindlow::linux_shell {

class X11Backend final : public DisplayBackend {
 public:
  explicit X11Backend(LinuxPlatform::Impl& im) : im_(im) {}
  ~X11Backend() override;

  Status start() override;
  void stop() override;

  void prepare_window(OverlayWindow& w, const WindowOptions& o) override;
  void window_realized(OverlayWindow& w, const WindowOptions& o) override;
  void apply_input_shape(OverlayWindow& w) override;
  // Under Xwayland the pointer is known only over X11 windows: the overlays
  // take it at their hit regions, so it is there whenever a page needs it.
  bool routes_by_hit_regions() const override { return xwayland_; }
  WindowReport describe(OverlayWindow& w) override;

  Status set_position(std::string_view label, int32_t x, int32_t y) override;
  Status set_size(std::string_view label, uint32_t width, uint32_t height) override;
  Result<DesktopRect> window_rect(std::string_view label) override;
  Result<PhysicalPosition> outer_position(std::string_view label) override;
  Status set_always_on_top(std::string_view label, bool on) override;
  Status set_visible_on_all_workspaces(std::string_view label, bool on) override;

  Status set_visible_shape(std::string_view label,
                           const std::optional<std::vector<PixelRect>>& rects) override;
  Result<AlphaGrid> sample_alpha(std::string_view label, uint32_t cell) override;

  Result<std::vector<Monitor>> available_monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::optional<Monitor>> current_monitor(std::string_view label) override;

  Result<CursorPosition> cursor_position() override;
  Result<bool> any_mouse_button_down() override;
  Status release_pointer() override;
  Status hold_pointer(std::string_view label) override;
  bool can_wait_for_pointer() const override;
  void wait_for_pointer(std::chrono::milliseconds timeout) override;
  void wake_pointer_wait() override;

  Status register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) override;
  Status unregister_shortcut(const Shortcut& shortcut) override;

  Status set_shown(std::string_view label, bool shown) override;
  Status watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) override;
  Status release_focus() override;
  Status set_keyboard(std::string_view label, bool wanted) override;

  // Paints a shaped window from the page's picture (shape.cpp).
  static gboolean on_view_draw(GtkWidget* view, cairo_t* cr, gpointer data);

 private:
  // A connection of our own for pointer queries from any thread.
  std::mutex pointer_mutex_;
  struct _XDisplay* pointer_display_ = nullptr;
  // The pointer connection also hears the pointer's raw moves and buttons, so
  // a wait can sleep until one comes; `pointer_wake_` (an eventfd) ends a wait
  // early. Set before the watch loop starts.
  std::atomic<bool> pointer_events_{false};
  std::atomic<int> pointer_wake_{-1};
  // Opens the pointer connection and asks it for raw pointer events.
  void open_pointer_display(const char* name);
  void close_pointer_display();
  // Reads what the connection holds without blocking; true if any event came.
  bool drain_pointer_events();
  bool query_pointer(int& x, int& y, unsigned& mask);

  // Main thread.
  bool is_our_xid(unsigned long xid);
  // Main thread, once the window is realized: the window manager gives it the
  // keyboard only when asked (no input hint, no WM_TAKE_FOCUS).
  void keep_keyboard_away(GtkWidget* window);
  // Mutter passes no click to a window that cannot take the keyboard: there
  // the overlays keep the input hint and the desktop watch hands the keyboard
  // straight back after a click. Main thread.
  bool hint_needed_for_clicks();

  // Set in start(): the server is Xwayland.
  bool xwayland_ = false;
  // Xwayland keeps the last position it saw when the pointer goes to a native
  // window: after it left every overlay, the pointer is reported as nowhere.
  std::atomic<bool> pointer_left_{true};
  static gboolean on_crossing(GtkWidget* window, GdkEventCrossing* event, gpointer self);

  LinuxPlatform::Impl& im_;
  std::unique_ptr<X11Hotkeys> hotkeys_;
  std::unique_ptr<DesktopWatch> desktop_;
};

}  // namespace brindlow::linux_shell
