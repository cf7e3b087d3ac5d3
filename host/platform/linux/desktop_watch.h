// What the window manager says about the user's other windows: which one is
// active, whether it is full-screen, and which one had the keyboard before
// ours. Main thread only.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>

#include "host/platform.h"

namespace brindlow::linux_shell {

class DesktopWatch {
 public:
  // `is_ours` tells the program's own windows by X id.
  DesktopWatch(GdkDisplay* display, std::function<bool(unsigned long)> is_ours);
  ~DesktopWatch();
  DesktopWatch(const DesktopWatch&) = delete;
  DesktopWatch& operator=(const DesktopWatch&) = delete;

  // Reports the active window's bounds while it is full-screen (or none),
  // now and at every change. Our own windows becoming active change nothing.
  void on_fullscreen(std::function<void(std::optional<DesktopRect>)> report);
  // Asks the window manager to activate the window that was active before
  // ours; false when none of ours is active or there is nothing to go back to.
  bool give_focus_back();

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void on_event(void* xevent);
  unsigned long read_active() const;
  void follow_active();
  void follow(unsigned long window);
  std::optional<DesktopRect> fullscreen_bounds(unsigned long window) const;
  void report();

  GdkDisplay* display_;
  std::function<bool(unsigned long)> is_ours_;
  std::function<void(std::optional<DesktopRect>)> report_;
  unsigned long root_ = 0;
  unsigned long watched_ = 0;       // the active window we listen to
  unsigned long last_foreign_ = 0;  // the last active window that is not ours
  bool reported_ = false;
  std::optional<DesktopRect> last_;
  unsigned long atom_active_ = 0;
  unsigned long atom_state_ = 0;
  unsigned long atom_fullscreen_ = 0;
};

}  // namespace brindlow::linux_shell
