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
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
    EXPECT_EQ(*r.value, (Shortcut{c.modifiers, c.code})) << c.text;
  }
}

TEST(Accelerator, RejectsWithAReason) {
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

}  // namespace
}  // namespace brindlow
