#include <gtest/gtest.h>

#include "host/platform/linux/x11/hotkey.h"

namespace brindlow::linux_shell {
namespace {

// X keycodes of the evdev keymap (xmodmap -pke on any current X server).
TEST(KeyCodes, PhysicalKeysMapToEvdevKeycodes) {
  struct Case {
    std::string_view code;
    unsigned keycode;
  } cases[] = {
      {"Backquote", 49}, {"KeyA", 38},  {"KeyZ", 52},  {"Digit1", 10},        {"Digit0", 19},
      {"F5", 71},        {"F12", 96},   {"Space", 65}, {"ArrowUp", 111},      {"ArrowLeft", 113},
      {"Enter", 36},     {"Escape", 9}, {"Slash", 61}, {"IntlBackslash", 94},
  };
  for (const Case& c : cases) EXPECT_EQ(x_keycode_for(c.code), c.keycode) << c.code;
}

TEST(KeyCodes, UnknownNamesHaveNoKeycode) {
  for (std::string_view code : {"", "A", "keya", "Key", "F25", "Digit10"})
    EXPECT_FALSE(x_keycode_for(code)) << code;
}

}  // namespace
}  // namespace brindlow::linux_shell
