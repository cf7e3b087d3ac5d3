// Global shortcuts as passive key grabs on the X root window.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>
#include <vector>

#include "host/platform.h"

namespace brindlow::linux_shell {

// X keycode of a physical key named as pages name it ("KeyA", "Backquote",
// "F5"), assuming the evdev keycodes every current X server uses.
std::optional<unsigned> x_keycode_for(std::string_view code);

// Main thread only.
class X11Hotkeys {
 public:
  explicit X11Hotkeys(GdkDisplay* display);
  ~X11Hotkeys();
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  Status add(const Shortcut& shortcut, std::function<void(ShortcutState)> handler);
  Status remove(const Shortcut& shortcut);

 private:
  struct Grab {
    Shortcut shortcut;
    unsigned keycode = 0;
    unsigned mods = 0;
    bool down = false;
    std::function<void(ShortcutState)> handler;
  };
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  GdkFilterReturn on_event(void* xevent);
  std::vector<unsigned> lock_variants() const;
  void ungrab(const Grab& grab);

  GdkDisplay* display_;
  std::vector<Grab> grabs_;
};

}  // namespace brindlow::linux_shell
