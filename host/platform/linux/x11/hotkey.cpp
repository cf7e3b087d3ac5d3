/*
 * Turns shortcuts into passive key grabs on the root window and calls their handlers on press and
 * release. add() translates the key name and modifiers, grabs each lock-key variant and stores a
 * Grab once the server has accepted them all. Key events then arrive through a GDK filter, and
 * on_event() finds the Grab by keycode, using its down flag to pair a release with its press.
 * remove() and the destructor release the same variants again. The grabs belong to GDK's X
 * connection, so the display must outlive the object.
 */
#include "host/platform/linux/x11/hotkey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <linux/input-event-codes.h>
#undef Status  // Xlib's macro; ours is brindlow::Status

#include <algorithm>
#include <string>
#include <utility>

namespace brindlow::linux_shell {
namespace {

// Key codes name physical keys, so they map to scan codes, not to keysyms:
// Ctrl+Backquote stays the key left of 1 on every layout.
constexpr std::pair<std::string_view, unsigned> kKeys[] = {
    {"KeyA", KEY_A},
    {"KeyB", KEY_B},
    {"KeyC", KEY_C},
    {"KeyD", KEY_D},
    {"KeyE", KEY_E},
    {"KeyF", KEY_F},
    {"KeyG", KEY_G},
    {"KeyH", KEY_H},
    {"KeyI", KEY_I},
    {"KeyJ", KEY_J},
    {"KeyK", KEY_K},
    {"KeyL", KEY_L},
    {"KeyM", KEY_M},
    {"KeyN", KEY_N},
    {"KeyO", KEY_O},
    {"KeyP", KEY_P},
    {"KeyQ", KEY_Q},
    {"KeyR", KEY_R},
    {"KeyS", KEY_S},
    {"KeyT", KEY_T},
    {"KeyU", KEY_U},
    {"KeyV", KEY_V},
    {"KeyW", KEY_W},
    {"KeyX", KEY_X},
    {"KeyY", KEY_Y},
    {"KeyZ", KEY_Z},
    {"Digit0", KEY_0},
    {"Digit1", KEY_1},
    {"Digit2", KEY_2},
    {"Digit3", KEY_3},
    {"Digit4", KEY_4},
    {"Digit5", KEY_5},
    {"Digit6", KEY_6},
    {"Digit7", KEY_7},
    {"Digit8", KEY_8},
    {"Digit9", KEY_9},
    {"F1", KEY_F1},
    {"F2", KEY_F2},
    {"F3", KEY_F3},
    {"F4", KEY_F4},
    {"F5", KEY_F5},
    {"F6", KEY_F6},
    {"F7", KEY_F7},
    {"F8", KEY_F8},
    {"F9", KEY_F9},
    {"F10", KEY_F10},
    {"F11", KEY_F11},
    {"F12", KEY_F12},
    {"F13", KEY_F13},
    {"F14", KEY_F14},
    {"F15", KEY_F15},
    {"F16", KEY_F16},
    {"F17", KEY_F17},
    {"F18", KEY_F18},
    {"F19", KEY_F19},
    {"F20", KEY_F20},
    {"F21", KEY_F21},
    {"F22", KEY_F22},
    {"F23", KEY_F23},
    {"F24", KEY_F24},
    {"Backquote", KEY_GRAVE},
    {"Minus", KEY_MINUS},
    {"Equal", KEY_EQUAL},
    {"BracketLeft", KEY_LEFTBRACE},
    {"BracketRight", KEY_RIGHTBRACE},
    {"Backslash", KEY_BACKSLASH},
    {"Semicolon", KEY_SEMICOLON},
    {"Quote", KEY_APOSTROPHE},
    {"Comma", KEY_COMMA},
    {"Period", KEY_DOT},
    {"Slash", KEY_SLASH},
    {"IntlBackslash", KEY_102ND},
    {"Space", KEY_SPACE},
    {"Enter", KEY_ENTER},
    {"Tab", KEY_TAB},
    {"Escape", KEY_ESC},
    {"Backspace", KEY_BACKSPACE},
    {"Delete", KEY_DELETE},
    {"Insert", KEY_INSERT},
    {"Home", KEY_HOME},
    {"End", KEY_END},
    {"PageUp", KEY_PAGEUP},
    {"PageDown", KEY_PAGEDOWN},
    {"ArrowUp", KEY_UP},
    {"ArrowDown", KEY_DOWN},
    {"ArrowLeft", KEY_LEFT},
    {"ArrowRight", KEY_RIGHT},
    {"PrintScreen", KEY_SYSRQ},
    {"ScrollLock", KEY_SCROLLLOCK},
    {"Pause", KEY_PAUSE},
    {"Numpad0", KEY_KP0},
    {"Numpad1", KEY_KP1},
    {"Numpad2", KEY_KP2},
    {"Numpad3", KEY_KP3},
    {"Numpad4", KEY_KP4},
    {"Numpad5", KEY_KP5},
    {"Numpad6", KEY_KP6},
    {"Numpad7", KEY_KP7},
    {"Numpad8", KEY_KP8},
    {"Numpad9", KEY_KP9},
    {"NumpadAdd", KEY_KPPLUS},
    {"NumpadSubtract", KEY_KPMINUS},
    {"NumpadMultiply", KEY_KPASTERISK},
    {"NumpadDivide", KEY_KPSLASH},
    {"NumpadDecimal", KEY_KPDOT},
    {"NumpadEnter", KEY_KPENTER},
};

// Offset between kernel scan codes and X keycodes under the evdev keymap.
constexpr unsigned kEvdevOffset = 8;

// Assumes the usual layout in which Alt is Mod1 and Super is Mod4. Ctrl+Shift, for example,
// becomes ControlMask | ShiftMask, 4 | 1 = 5. Bits other than these four are ignored.
unsigned x_modifiers(uint32_t mods) {
  unsigned out = 0;
  if (mods & kModShift) out |= ShiftMask;
  if (mods & kModControl) out |= ControlMask;
  if (mods & kModAlt) out |= Mod1Mask;
  if (mods & kModSuper) out |= Mod4Mask;
  return out;
}

Display* xdisplay(GdkDisplay* d) { return gdk_x11_display_get_xdisplay(d); }

}  // namespace

// The match is exact and case-sensitive. "KeyA" gives scan code 30 plus 8, keycode 38, while
// "keya" gives no value.
std::optional<unsigned> x_keycode_for(std::string_view code) {
  for (const auto& [name, key] : kKeys) {
    if (name == code) return key + kEvdevOffset;
  }
  return std::nullopt;
}

X11Hotkeys::X11Hotkeys(GdkDisplay* display) : display_(display) {
  // The null window makes the filter see all events, among them the root window's, where the grabs
  // report.
  gdk_window_add_filter(nullptr, &X11Hotkeys::filter, this);
}

X11Hotkeys::~X11Hotkeys() {
  // The filter is removed first, so no key event can reach an object whose grabs are being
  // released.
  gdk_window_remove_filter(nullptr, &X11Hotkeys::filter, this);
  for (const Grab& g : grabs_) ungrab(g);
}

// Num Lock and Caps Lock are part of the modifier state; grab every
// combination of them so the hotkey works whatever they are set to.
std::vector<unsigned> X11Hotkeys::lock_variants() const {
  // The bit for Num Lock depends on the keyboard map, so it is looked up; 0 means no modifier
  // carries it, and Mod2 is its usual place.
  unsigned num = XkbKeysymToModifiers(xdisplay(display_), XK_Num_Lock);
  if (num == 0) num = Mod2Mask;
  // For Ctrl, mask 4, with Num Lock on Mod2, mask 16, the callers end up with the states 4, 6, 20
  // and 22.
  return {0, LockMask, num, LockMask | num};
}

Status X11Hotkeys::add(const Shortcut& shortcut, std::function<void(ShortcutState)> handler) {
  auto keycode = x_keycode_for(shortcut.code);
  if (!keycode) return Status::failure("unsupported key \"" + shortcut.code + "\"");
  // The server would accept a second grab by the same connection without an error, so duplicates
  // have to be caught here.
  for (const Grab& g : grabs_) {
    if (g.shortcut == shortcut) return Status::failure("the shortcut is already registered");
  }
  Display* dpy = xdisplay(display_);
  const Window root = DefaultRootWindow(dpy);
  const unsigned mods = x_modifiers(shortcut.modifiers);
  // XGrabKey has no reply, so a refusal arrives later as an X error. The trap keeps it from ending
  // the program, and the XSync makes the server answer every variant before the trap is popped.
  gdk_x11_display_error_trap_push(display_);
  for (unsigned variant : lock_variants()) {
    // With owner_events False, the events are reported against the root window even when one of
    // our own windows has the focus; on_event() relies on this. The asynchronous modes keep
    // keyboard and pointer events flowing during the grab.
    XGrabKey(dpy, static_cast<int>(*keycode), mods | variant, root, False, GrabModeAsync, GrabModeAsync);
  }
  XSync(dpy, False);
  const int error = gdk_x11_display_error_trap_pop(display_);
  // Built before the error check because ungrab() needs its keycode and modifiers to undo a
  // partial success.
  Grab grab{shortcut, *keycode, mods, false, std::move(handler)};
  if (error != 0) {
    ungrab(grab);  // drop the variants that did succeed
    if (error == BadAccess) return Status::failure("the key combination is already taken by another program");
    return Status::failure("the X server refused the key grab (error " + std::to_string(error) + ")");
  }
  grabs_.push_back(std::move(grab));
  return Status::success();
}

// Releasing a combination this connection does not hold has no effect, so this also serves after a
// partly failed add(). The sync means the server has processed the releases by the time it
// returns.
void X11Hotkeys::ungrab(const Grab& grab) {
  Display* dpy = xdisplay(display_);
  gdk_x11_display_error_trap_push(display_);
  for (unsigned variant : lock_variants()) {
    XUngrabKey(dpy, static_cast<int>(grab.keycode), grab.mods | variant, DefaultRootWindow(dpy));
  }
  XSync(dpy, False);
  gdk_x11_display_error_trap_pop_ignored(display_);
}

// If the key is held at this moment, its handler gets no Released call, because the Grab that
// remembers the press is gone.
Status X11Hotkeys::remove(const Shortcut& shortcut) {
  auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.shortcut == shortcut; });
  if (it == grabs_.end()) return Status::failure("the shortcut is not registered");
  // The release reads the stored keycode and modifiers, so it has to come before the erase.
  ungrab(*it);
  grabs_.erase(it);
  return Status::success();
}

GdkFilterReturn X11Hotkeys::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  return static_cast<X11Hotkeys*>(self)->on_event(xevent);
}

GdkFilterReturn X11Hotkeys::on_event(void* raw) {
  auto* ev = static_cast<XEvent*>(raw);
  if (ev->type != KeyPress && ev->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = ev->xkey;
  // Grabbed keys are reported on the root window; ordinary typing in our own windows has another
  // window here and passes through.
  if (key.window != DefaultRootWindow(key.display)) return GDK_FILTER_CONTINUE;
  const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
  for (Grab& g : grabs_) {
    if (g.keycode != key.keycode) continue;
    if (ev->type == KeyPress) {
      // Dropping the lock bits lets one stored mask match all variants: Ctrl with Num Lock on
      // gives state 20, and 20 & relevant is 4, the mask stored for Ctrl. Several grabs may share
      // a keycode, so a mismatch moves on to the next.
      if ((key.state & relevant) != g.mods) continue;
      // Auto-repeat sends more presses while the key is held: one press only.
      if (g.down) return GDK_FILTER_REMOVE;
      g.down = true;
      auto handler = g.handler;  // the handler may unregister this very grab
      if (handler) handler(ShortcutState::Pressed);
    } else {
      // Modifiers are not compared on release, since the user may let go of Ctrl before the key.
      // The down flag tells which grab the release belongs to.
      if (!g.down) continue;
      g.down = false;
      auto handler = g.handler;
      if (handler) handler(ShortcutState::Released);
    }
    // Leaving at once matters: the handler may have added or removed grabs, so neither g nor the
    // loop's iterators can be used after it.
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace brindlow::linux_shell
