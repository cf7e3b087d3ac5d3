// Starting with the user's desktop: the XDG autostart entry of the program.
#pragma once

#include <string>
#include <string_view>

#include "host/platform.h"

namespace brindlow {

// Where the entry lives: the user's autostart folder; empty when the platform
// knows no configuration folder.
std::string autostart_entry_path(Platform& platform);

// One argument of a desktop entry's Exec key, quoted and escaped so that any
// path reaches the program as itself.
std::string exec_argument(std::string_view path);

// What the entry's Exec runs: the installed command when `executable` is
// where the package puts it, else that path itself, quoted.
std::string autostart_command(std::string_view executable);

// The entry that starts `executable` at login.
std::string autostart_entry(std::string_view executable);

// Whether an entry's text starts anything: the autostart rules let an entry
// turn itself off.
bool entry_starts_program(std::string_view text);

// The real state: an entry exists and is not turned off.
bool autostart_enabled(Platform& platform);

// Writes or removes the entry; answers the state read back afterwards.
// Throws (the page sees a failed call) when the entry could not be written or
// removed, so an old entry is never reported as the new one.
bool set_autostart(Platform& platform, bool enabled);

}  // namespace brindlow
