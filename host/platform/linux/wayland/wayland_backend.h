// The native Wayland backend: each overlay a layer-shell surface on its
// output, the pointer known only from the events over our surfaces, whose
// input regions are the pages' hit regions.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "host/platform/linux/display_backend.h"
#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/wayland/output_layout.h"
#include "host/platform/linux/wayland/relative_pointer.h"
#include "host/platform/linux/wayland/watches.h"

namespace brindlow::linux_shell {

class WaylandBackend final : public DisplayBackend {
 public:
  explicit WaylandBackend(LinuxPlatform::Impl& im) : im_(im) {}
  ~WaylandBackend() override;

  Status start() override;
  void stop() override;

  void prepare_window(OverlayWindow& w, const WindowOptions& o) override;
  void window_realized(OverlayWindow& w, const WindowOptions& o) override;
  void apply_input_shape(OverlayWindow& w) override;
  bool routes_by_hit_regions() const override { return true; }
  bool configure_tells_position() const override { return false; }
  bool close_is_the_users(OverlayWindow& w) override;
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
  bool can_wait_for_pointer() const override { return wake_ >= 0; }
  void wait_for_pointer(std::chrono::milliseconds timeout) override;
  void wake_pointer_wait() override;

  Status register_shortcut(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) override;
  Status unregister_shortcut(const Shortcut& shortcut) override;

  Status set_shown(std::string_view label, bool shown) override;
  Status watch_fullscreen(std::function<void(std::vector<DesktopWindow>)> on_change) override;
  Status release_focus() override;
  Status set_keyboard(std::string_view label, bool wanted) override;

 private:
  // Main thread: every pointer event passes here before GTK gets it.
  static void on_event(GdkEvent* event, gpointer self);
  void on_pointer_event(GdkEvent* event);
  std::shared_ptr<OverlayWindow> overlay_of(GdkWindow* window);
  // Main thread: the output a window is on, as GDK knows it.
  GdkMonitor* monitor_of(OverlayWindow& w);
  void place_on(OverlayWindow& w, GdkMonitor* monitor);
  // Main thread: a monitor in desktop pixels (its layout position times its
  // scale), where the compositor has it now.
  Monitor physical_monitor(GdkMonitor* monitor);
  void notify_pointer();
  // A relative move while a button is held: where the compositor sends no
  // motion along, the pressed window's page gets one made from it.
  void on_relative_motion(double dx, double dy);
  static gboolean send_relative_motion(gpointer self);

  LinuxPlatform::Impl& im_;
  // An eventfd: written at every pointer event and by `wake_pointer_wait`.
  std::atomic<int> wake_{-1};
  bool handling_events_ = false;  // main thread

  // The pointer as our surfaces last heard it, in desktop pixels.
  std::mutex pointer_mutex_;
  std::optional<CursorPosition> cursor_;  // none while over none of ours
  unsigned buttons_ = 0;                  // bit n: button n + 1 is down

  // Main thread: relative moves, the window the held button went down on, and
  // whether a relative move has come without the motion it would bring.
  std::unique_ptr<RelativePointer> relative_;
  std::unique_ptr<OutputLayout> layout_;
  std::string pressed_in_;
  bool relative_pending_ = false;
  guint relative_source_ = 0;

  // Main thread: the overlay a crossing drag was handed to; the pointer's
  // moves and release go to its page whichever surface holds the pointer.
  std::string held_;

  // Main thread: the compositor's list of the other programs' windows.
  std::unique_ptr<wayland::FullscreenWatch> toplevels_;
};

}  // namespace brindlow::linux_shell
