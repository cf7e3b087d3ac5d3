// What the window manager says about the user's other windows: which ones
// show and whether they are full-screen, which one is active, and which one
// had the keyboard before ours. Main thread only.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "host/platform.h"

namespace brindlow::linux_shell {

class DesktopWatch {
 public:
  // `is_ours` tells the program's own windows by X id; `wants_keys` whether
  // any of them wants the keyboard now.
  DesktopWatch(GdkDisplay* display, std::function<bool(unsigned long)> is_ours,
               std::function<bool()> wants_keys);
  ~DesktopWatch();
  DesktopWatch(const DesktopWatch&) = delete;
  DesktopWatch& operator=(const DesktopWatch&) = delete;

  // Reports the other programs' visible windows (bottom first), now and at
  // every change of one's state, of the stacking or of the active window.
  void on_windows(std::function<void(std::vector<DesktopWindow>)> report);
  // Asks the window manager to make `window` (one of ours) active, keeping
  // in mind the window that had the keyboard. `time`: the server's time now.
  void take_focus(unsigned long window, unsigned long time);
  // Asks the window manager to activate the window that was active before
  // ours; false when none of ours is active or there is nothing to go back to.
  bool give_focus_back();

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void on_event(void* xevent);
  unsigned long read_active() const;
  std::vector<unsigned long> read_stacking() const;
  void follow_active();
  void follow_stacking();
  std::optional<DesktopWindow> describe(unsigned long window) const;
  // Reads one client again after an event of its own.
  void refresh(unsigned long window);
  void activate(unsigned long window, unsigned long from, unsigned long time);
  void report();

  GdkDisplay* display_;
  std::function<bool(unsigned long)> is_ours_;
  std::function<bool()> wants_keys_;
  std::function<void(std::vector<DesktopWindow>)> report_;
  unsigned long root_ = 0;
  std::vector<unsigned long> stacking_;  // other programs' clients, bottom first
  std::set<unsigned long> watched_;      // the clients we listen to
  // What each watched client was when last read (none: not visible), so an
  // event of one client re-reads that one only.
  std::map<unsigned long, std::optional<DesktopWindow>> known_;
  unsigned long last_foreign_ = 0;  // the last active window that is not ours
  bool reported_ = false;
  std::vector<DesktopWindow> last_;
  unsigned long atom_active_ = 0;
  unsigned long atom_stacking_ = 0;
  unsigned long atom_state_ = 0;
  unsigned long atom_fullscreen_ = 0;
  unsigned long atom_hidden_ = 0;
};

}  // namespace brindlow::linux_shell
