/*
 * Manages the desktop entry that starts the program at login. The file itself is the only record
 * of the setting: set_autostart writes or removes it and then asks autostart_enabled, which reads
 * and parses it again. The text is composed by autostart_entry, whose Exec value comes from
 * autostart_command and, for other than the installed paths, from the escaping in exec_argument.
 * An unknown configuration folder shows up as an empty path, which reads as "off" but makes a
 * change throw.
 */
#include "host/autostart.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace brindlow {

namespace {

constexpr std::string_view kEntryName = "/autostart/brindlow.desktop";

// Carriage returns are dropped at the end only, which lets entries with CRLF line ends parse.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool is_true(std::string_view v) { return v == "true"; }
bool is_false(std::string_view v) { return v == "false"; }

}  // namespace

// Trailing slashes are removed because kEntryName brings its own: "/home/u/.config/" gives
// "/home/u/.config/autostart/brindlow.desktop".
std::string autostart_entry_path(Platform& platform) {
  std::string dir = platform.user_config_dir();
  if (dir.empty()) return {};
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + std::string(kEntryName);
}

// The two passes must run in this order. A "$" becomes "\$" in the first and "\\$" in the second;
// a single backslash ends up as four.
std::string exec_argument(std::string_view path) {
  // Inside double quotes the Exec rules escape ", `, $ and \ with a
  // backslash; "%" starts a field code and is doubled. The key's value is
  // then a string, whose own escapes apply on top (\\, \n, \t, \r).
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string autostart_entry(std::string_view executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Brindlow\n"
         "Comment=An idle game that lives on your desktop\n"
         "Exec=" +
         autostart_command(executable) +
         "\n"
         "Icon=brindlow\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// An entry counts as starting unless told otherwise, so even empty text gives true; callers must
// check that the file exists. Once either key has switched it off, a later line cannot switch it
// on again.
bool entry_starts_program(std::string_view text) {
  bool in_main_group = false;
  bool starts = true;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // A last line without a newline leaves text empty, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Keys in other groups are skipped, so a "Hidden" there has no effect.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (key == "Hidden" && is_true(value)) starts = false;
    if (key == "X-GNOME-Autostart-enabled" && is_false(value)) starts = false;
  }
  return starts;
}

bool autostart_enabled(Platform& platform) {
  const std::string path = autostart_entry_path(platform);
  if (path.empty()) return false;
  auto text = platform.read_file(path);
  // The order guards the dereferences: first the read must have succeeded, then a file must have
  // been there, and only then is its text parsed. A failed read therefore counts as off.
  return text.ok() && text.value->has_value() && entry_starts_program(**text.value);
}

std::string autostart_command(std::string_view executable) {
  // Where the package installs the program, its command is on the PATH: the
  // entry keeps working when an upgrade replaces the file.
  for (std::string_view installed : {"/usr/games/brindlow", "/usr/bin/brindlow"}) {
    if (executable == installed) return "brindlow";
  }
  return exec_argument(executable);
}

bool set_autostart(Platform& platform, bool enabled) {
  const std::string path = autostart_entry_path(platform);
  if (path.empty()) throw std::runtime_error("no configuration folder is known for the login entry");
  if (enabled) {
    auto exe = platform.executable_path();
    // Both a failed query and an empty path stop here, before an entry with an empty command could
    // be written.
    if (!exe.ok() || exe.value->empty()) {
      throw std::runtime_error("the program's own path is unknown: " + (exe.ok() ? "empty" : exe.error));
    }
    if (Status s = platform.write_file(path, autostart_entry(*exe.value)); !s.ok) {
      throw std::runtime_error("could not write " + path + ": " + s.error);
    }
  } else if (Status s = platform.remove_file(path); !s.ok) {
    throw std::runtime_error("could not remove " + path + ": " + s.error);
  }
  return autostart_enabled(platform);
}

}  // namespace brindlow
