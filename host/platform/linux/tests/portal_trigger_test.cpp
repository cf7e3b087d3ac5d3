/*
 * Checks how portal_trigger spells a Shortcut: modifiers joined by plus signs, then the key's
 * keysym name. One test compares whole strings; the other passes each key without modifiers, so
 * that the result is a bare name GDK can look up.
 */
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "host/platform/linux/portal_shortcuts.h"

namespace brindlow::linux_shell {
namespace {

TEST(PortalTrigger, ModifiersThenTheKeysName) {
  const std::pair<Shortcut, const char*> cases[] = {
      {{kModControl, "Backquote"}, "CTRL+grave"},
      {{kModControl | kModAlt, "KeyK"}, "CTRL+ALT+k"},
      {{kModSuper | kModShift, "F5"}, "SHIFT+LOGO+F5"},
      {{0, "F12"}, "F12"},
      {{kModAlt, "Digit7"}, "ALT+7"},
      {{kModControl, "PageDown"}, "CTRL+Page_Down"},
      {{kModControl, "Quote"}, "CTRL+apostrophe"},
  };
  for (const auto& [shortcut, want] : cases) EXPECT_EQ(portal_trigger(shortcut), want) << shortcut.code;
  // A key without a name gives no trigger at all, not a bare "CTRL+", even though the modifier is
  // valid.
  for (const char* code : {"", "Numpad5", "IntlBackslash", "Key", "F"})
    EXPECT_FALSE(portal_trigger({kModControl, code})) << code;
}

// Every key an accelerator can name reaches the portal as a keysym it knows.
TEST(PortalTrigger, EveryAcceleratorKeyIsARealKeysym) {
  std::vector<std::string> codes = {"Backquote", "Minus",       "Equal",      "BracketLeft", "BracketRight",
                                    "Backslash", "Semicolon",   "Quote",      "Comma",       "Period",
                                    "Slash",     "Space",       "Enter",      "Tab",         "ArrowUp",
                                    "ArrowDown", "ArrowLeft",   "ArrowRight", "Home",        "End",
                                    "PageUp",    "PageDown",    "Insert",     "Delete",      "Escape",
                                    "Backspace", "PrintScreen", "ScrollLock", "Pause"};
  for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(std::string("Key") + c);
  for (char c = '0'; c <= '9'; ++c) codes.push_back(std::string("Digit") + c);
  for (int f = 1; f <= 24; ++f) codes.push_back("F" + std::to_string(f));
  for (const std::string& code : codes) {
    const auto trigger = portal_trigger({0, code});
    // Stops the test here on a missing trigger, since the next check dereferences it.
    ASSERT_TRUE(trigger) << code;
    // GDK answers VoidSymbol for a name it does not know, so a misspelt keysym shows up here.
    EXPECT_NE(gdk_keyval_from_name(trigger->c_str()), static_cast<guint>(GDK_KEY_VoidSymbol))
        << code << " -> " << *trigger;
  }
}

}  // namespace
}  // namespace brindlow::linux_shell
