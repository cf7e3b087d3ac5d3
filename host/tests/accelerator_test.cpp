/*
 * Checks the two steps a hide hotkey goes through: parse_accelerator turns text into modifiers and
 * a key code or gives an error, and hotkey_refusal then judges the parsed shortcut. The tests are
 * tables of inputs, and error texts are matched by a fragment, so the wording around it may
 * change.
 */
#include "host/accelerator.h"

#include <gtest/gtest.h>

namespace brindlow {
namespace {

struct Good {
  const char* text;
  uint32_t modifiers;
  const char* code;
};

TEST(Accelerator, ParsesModifiersAndKeys) {
  // Modifier names ignore case, blanks around tokens are dropped, and the key may come before the
  // modifiers. Aliases of one modifier add up to a single flag: Command+Cmd+Space gives only
  // kModSuper.
  const Good cases[] = {
      {"CommandOrControl+Backquote", kModControl, "Backquote"},
      {"CmdOrCtrl+Shift+K", kModControl | kModShift, "KeyK"},
      {"commandorcontrol+alt+k", kModControl | kModAlt, "KeyK"},
      {"Control+Alt+Shift+Super+KeyZ", kModControl | kModAlt | kModShift | kModSuper, "KeyZ"},
      {"Ctrl+Option+Digit7", kModControl | kModAlt, "Digit7"},
      {"Meta+0", kModSuper, "Digit0"},
      {"Command+Cmd+Space", kModSuper, "Space"},
      {"F9", 0, "F9"},
      {"Shift+F24", kModShift, "F24"},
      {"Alt+Minus", kModAlt, "Minus"},
      {"Ctrl+`", kModControl, "Backquote"},
      {"Ctrl+Up", kModControl, "ArrowUp"},
      {"Ctrl+PageDown", kModControl, "PageDown"},
      {" Shift + Delete ", kModShift, "Delete"},
      {"Backquote+Ctrl", kModControl, "Backquote"},
  };
  for (const Good& c : cases) {
    auto r = parse_accelerator(c.text);
    // Stops before the value is read when parsing failed; the message shows which row it was.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
    EXPECT_EQ(*r.value, (Shortcut{c.modifiers, c.code})) << c.text;
  }
}

TEST(Accelerator, RejectsWithAReason) {
  // F25 and F0 lie just outside the range whose top, F24, is accepted above; F01 shows that a
  // leading zero is not skipped.
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"Ctrl+", "token is empty"},
      {"Ctrl++K", "token is empty"},
      {"Ctrl+Shift", "no key"},
      {"Ctrl+K+L", "more than one key"},
      {"Ctrl+Numpad5", "unknown key \"Numpad5\""},
      {"Hyper+K", "unknown key \"Hyper\""},
      {"F25", "unknown key"},
      {"F0", "unknown key"},
      {"F01", "unknown key"},
      {"KeyAB", "unknown key"},
  };
  for (const auto& [text, why] : cases) {
    auto r = parse_accelerator(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_NE(r.error.find(why), std::string::npos) << text << " -> " << r.error;
    EXPECT_NE(r.error.find("invalid accelerator"), std::string::npos) << r.error;
  }
}

// A refused chord is still valid syntax, so parsing has to succeed first. Shift alone does not
// make K acceptable, while F8 needs no modifier, and an extra modifier can free a chord: Ctrl+C is
// copy but Ctrl+Alt+C passes.
TEST(Accelerator, RefusesTypingKeysAndEveryProgramsChords) {
  // Empty reason: the chord may be the hide hotkey.
  const std::pair<const char*, const char*> cases[] = {
      {"K", "needs Ctrl, Alt or Super"},
      {"Space", "needs Ctrl, Alt or Super"},
      {"Shift+K", "needs Ctrl, Alt or Super"},
      {"Shift+Digit1", "needs Ctrl, Alt or Super"},
      {"Ctrl+C", "copy"},
      {"CommandOrControl+Insert", "copy"},
      {"Ctrl+Shift+V", "paste"},
      {"Ctrl+X", "cut"},
      {"Ctrl+Z", "undo"},
      {"Ctrl+Shift+Z", "redo"},
      {"Ctrl+Y", "redo"},
      {"Ctrl+A", "select all"},
      {"Ctrl+S", "save"},
      {"Ctrl+F", "find"},
      {"Ctrl+N", "new"},
      {"Ctrl+O", "open"},
      {"Ctrl+P", "print"},
      {"Ctrl+W", "close"},
      {"Ctrl+Q", "quit"},
      {"Ctrl+Tab", "next tab"},
      {"Ctrl+Shift+Tab", "previous tab"},
      {"Ctrl+PageUp", "previous tab"},
      {"Alt+Tab", "window switching"},
      {"Alt+Shift+Tab", "window switching"},
      {"Alt+F4", "close window"},
      {"CommandOrControl+Backquote", ""},
      {"F8", ""},
      {"Shift+F12", ""},
      {"Alt+Space", ""},
      {"Super+K", ""},
      {"Super+C", ""},
      {"Ctrl+Alt+C", ""},
      {"Ctrl+Shift+S", ""},
      {"Alt+F5", ""},
      {"Ctrl+K", ""},
  };
  for (const auto& [text, why] : cases) {
    auto parsed = parse_accelerator(text);
    ASSERT_TRUE(parsed.ok()) << text;
    auto refusal = hotkey_refusal(*parsed.value);
    // An empty reason wants no refusal at all; otherwise the refusal must contain the reason.
    if (*why == '\0') {
      EXPECT_EQ(refusal, std::nullopt) << text;
    } else {
      ASSERT_TRUE(refusal) << text;
      EXPECT_NE(refusal->find(why), std::string::npos) << text << " -> " << *refusal;
    }
  }
}

}  // namespace
}  // namespace brindlow
