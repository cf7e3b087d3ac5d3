/*
 * Turns accelerator text into a Shortcut and, separately, decides whether a Shortcut may serve as
 * a global hotkey. Parsing splits the text at "+", trims and upper-cases each token, then tries it
 * as a modifier first and as a key second, so both lookup tables hold upper-case names. The
 * refusal check compares parsed modifiers and codes instead of text, so alias spellings of one
 * chord get the same answer. Neither entry point calls the other: "Ctrl+C" parses fine and is
 * refused only when hotkey_refusal is asked. No state is kept between calls.
 */
#include "host/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace brindlow {

namespace {

// The cast to unsigned char matters: std::toupper is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view trim(std::string_view s) {
  auto space = [](char ch) { return ch == ' ' || ch == '\t'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Expects an upper-case token. Several names share one bit, so the caller can OR them together and
// "Ctrl+Control+K" simply sets Control once.
std::optional<uint32_t> modifier_of(const std::string& t) {
  static constexpr std::array<std::pair<std::string_view, uint32_t>, 13> kModifiers{{
      {"COMMANDORCONTROL", kModControl},
      {"COMMANDORCTRL", kModControl},
      {"CMDORCTRL", kModControl},
      {"CMDORCONTROL", kModControl},
      {"CONTROL", kModControl},
      {"CTRL", kModControl},
      {"ALT", kModAlt},
      {"OPTION", kModAlt},
      {"SHIFT", kModShift},
      {"SUPER", kModSuper},
      {"META", kModSuper},
      {"COMMAND", kModSuper},
      {"CMD", kModSuper},
  }};
  for (const auto& [name, mod] : kModifiers) {
    if (t == name) return mod;
  }
  return std::nullopt;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string with_prefix(std::string_view prefix, char ch) {
  std::string code(prefix);
  code.push_back(ch);
  return code;
}

// Expects an upper-case token and returns the mixed-case code: "C" and "KEYC" both give "KeyC",
// "7" gives "Digit7". The length tests come first so that the indexed characters exist.
std::optional<std::string> key_code_of(const std::string& t) {
  if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z') return with_prefix("Key", t[0]);
  if (t.size() == 4 && t.starts_with("KEY") && t[3] >= 'A' && t[3] <= 'Z') return with_prefix("Key", t[3]);
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') return with_prefix("Digit", t[0]);
  if (t.size() == 6 && t.starts_with("DIGIT") && t[5] >= '0' && t[5] <= '9')
    return with_prefix("Digit", t[5]);
  // At most two digits get this far, so std::stoi can neither throw nor overflow. "F24" is
  // returned as it is; "F25" and "F0" fall through to the table, match nothing and end as nullopt.
  if (t.size() >= 2 && t.size() <= 3 && t[0] == 'F' && all_digits(std::string_view(t).substr(1)) &&
      t[1] != '0') {
    int n = std::stoi(t.substr(1));
    if (n >= 1 && n <= 24) return t;  // already "F" and digits without a leading zero
  }
  // There is no alias for the plus sign, since "+" separates tokens and never reaches this lookup.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 46> kNamed{{
      {"BACKQUOTE", "Backquote"},
      {"`", "Backquote"},
      {"MINUS", "Minus"},
      {"-", "Minus"},
      {"EQUAL", "Equal"},
      {"=", "Equal"},
      {"BRACKETLEFT", "BracketLeft"},
      {"[", "BracketLeft"},
      {"BRACKETRIGHT", "BracketRight"},
      {"]", "BracketRight"},
      {"BACKSLASH", "Backslash"},
      {"\\", "Backslash"},
      {"SEMICOLON", "Semicolon"},
      {";", "Semicolon"},
      {"QUOTE", "Quote"},
      {"'", "Quote"},
      {"COMMA", "Comma"},
      {",", "Comma"},
      {"PERIOD", "Period"},
      {".", "Period"},
      {"SLASH", "Slash"},
      {"/", "Slash"},
      {"SPACE", "Space"},
      {"ENTER", "Enter"},
      {"RETURN", "Enter"},
      {"TAB", "Tab"},
      {"ARROWUP", "ArrowUp"},
      {"UP", "ArrowUp"},
      {"ARROWDOWN", "ArrowDown"},
      {"DOWN", "ArrowDown"},
      {"ARROWLEFT", "ArrowLeft"},
      {"LEFT", "ArrowLeft"},
      {"ARROWRIGHT", "ArrowRight"},
      {"RIGHT", "ArrowRight"},
      {"HOME", "Home"},
      {"END", "End"},
      {"PAGEUP", "PageUp"},
      {"PAGEDOWN", "PageDown"},
      {"INSERT", "Insert"},
      {"DELETE", "Delete"},
      {"ESCAPE", "Escape"},
      {"ESC", "Escape"},
      {"BACKSPACE", "Backspace"},
      {"PRINTSCREEN", "PrintScreen"},
      {"SCROLLLOCK", "ScrollLock"},
      {"PAUSE", "Pause"},
  }};
  for (const auto& [name, code] : kNamed) {
    if (t == name) return std::string(code);
  }
  return std::nullopt;
}

Result<Shortcut> fail(std::string_view text, const std::string& why) {
  return Result<Shortcut>::failure("invalid accelerator \"" + std::string(text) + "\": " + why);
}

// The text in use completes the sentence "it is ... in every program" that hotkey_refusal builds.
struct CommonChord {
  uint32_t modifiers;
  std::string_view code;
  std::string_view use;
};

// Exact modifier sets: Ctrl+Alt+C, say, is nobody's copy.
constexpr uint32_t kCtrl = kModControl;
constexpr uint32_t kCtrlShift = kModControl | kModShift;
// Codes must be spelled exactly as key_code_of returns them, "KeyC" and not "C", or the row never
// matches. The array size has to follow the number of rows.
constexpr std::array<CommonChord, 24> kCommonChords{{
    {kCtrl, "KeyC", "copy"},
    {kCtrl, "Insert", "copy"},
    {kCtrlShift, "KeyC", "copy in terminals"},
    {kCtrl, "KeyV", "paste"},
    {kCtrlShift, "KeyV", "paste in terminals"},
    {kCtrl, "KeyX", "cut"},
    {kCtrl, "KeyZ", "undo"},
    {kCtrl, "KeyY", "redo"},
    {kCtrlShift, "KeyZ", "redo"},
    {kCtrl, "KeyA", "select all"},
    {kCtrl, "KeyS", "save"},
    {kCtrl, "KeyF", "find"},
    {kCtrl, "KeyN", "new"},
    {kCtrl, "KeyO", "open"},
    {kCtrl, "KeyP", "print"},
    {kCtrl, "KeyW", "close"},
    {kCtrl, "KeyQ", "quit"},
    {kCtrl, "Tab", "next tab"},
    {kCtrlShift, "Tab", "previous tab"},
    {kCtrl, "PageDown", "next tab"},
    {kCtrl, "PageUp", "previous tab"},
    {kModAlt, "Tab", "window switching"},
    {kModAlt | kModShift, "Tab", "window switching"},
    {kModAlt, "F4", "close window"},
}};

// Two characters are enough to decide: among the codes key_code_of returns, only the function keys
// begin with "F" ("KeyF" begins with "K").
bool is_function_key(const std::string& code) {
  return code.size() >= 2 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9';
}

}  // namespace

std::optional<std::string> hotkey_refusal(const Shortcut& s) {
  // Shift is left out of the mask on purpose: Shift+A is still typing and is refused, while
  // Shift+F5 passes because of its function key. Alt+F4 passes here too and is caught by the table
  // below.
  if ((s.modifiers & (kModControl | kModAlt | kModSuper)) == 0 && !is_function_key(s.code)) {
    return "it needs Ctrl, Alt or Super (or a function key F1-F24 alone), else it would take the key from "
           "every program";
  }
  for (const CommonChord& c : kCommonChords) {
    if (c.modifiers == s.modifiers && c.code == s.code) {
      return "it is " + std::string(c.use) + " in every program";
    }
  }
  return std::nullopt;
}

Result<Shortcut> parse_accelerator(std::string_view text) {
  if (trim(text).empty()) return fail(text, "it is empty");
  Shortcut shortcut;
  bool have_key = false;
  std::size_t start = 0;
  // The "<=" lets a trailing "+" produce one last empty token: for "Ctrl+" start becomes 5, equal
  // to the size, and the text is rejected. Without a further "+", start ends at size + 1 and the
  // loop stops.
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) plus = text.size();
    const std::string_view raw = trim(text.substr(start, plus - start));
    start = plus + 1;
    if (raw.empty()) return fail(text, "a token is empty");
    const std::string token = upper(raw);
    if (auto mod = modifier_of(token)) {
      shortcut.modifiers |= *mod;
      continue;
    }
    auto code = key_code_of(token);
    if (!code) return fail(text, "unknown key \"" + std::string(raw) + "\"");
    // A repeated key counts as a second one, so "A+A" fails although both tokens name the same
    // code.
    if (have_key) return fail(text, "more than one key");
    shortcut.code = std::move(*code);
    have_key = true;
  }
  if (!have_key) return fail(text, "no key besides the modifiers");
  return Result<Shortcut>::of(std::move(shortcut));
}

}  // namespace brindlow
