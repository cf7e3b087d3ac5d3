// Accelerator texts of the global-shortcut service, e.g.
// "CommandOrControl+Backquote", parsed into a modifier set and a physical key
// code. Tokens are joined by "+", case-insensitive, in any order, with exactly
// one key. Modifiers: CommandOrControl (CmdOrCtrl, CommandOrCtrl,
// CmdOrControl), Control (Ctrl), Alt (Option), Shift, Super (Meta, Command,
// Cmd). Keys give these codes:
//   A-Z or KeyA-KeyZ      -> "KeyA".."KeyZ"
//   0-9 or Digit0-Digit9  -> "Digit0".."Digit9"
//   F1-F24                -> "F1".."F24"
//   Backquote Minus Equal BracketLeft BracketRight Backslash Semicolon Quote
//   Comma Period Slash Space Enter Tab ArrowUp ArrowDown ArrowLeft ArrowRight
//   Home End PageUp PageDown Insert Delete Escape Backspace PrintScreen
//   ScrollLock Pause      -> the same name
// plus the aliases ` - = [ ] \ ; ' , . / Return Up Down Left Right Esc.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/platform.h"

namespace brindlow {

// CommandOrControl means Control here: this host targets Linux and Windows.
Result<Shortcut> parse_accelerator(std::string_view text);

// Why `s` must not become the global hide hotkey, or none when it may. A grab
// takes its chord from every program on the desktop, so a typing key (alone or
// with Shift only) and the chords every program uses (copy, paste, undo, save,
// close, tab and window switching, ...) are refused.
std::optional<std::string> hotkey_refusal(const Shortcut& s);

}  // namespace brindlow
