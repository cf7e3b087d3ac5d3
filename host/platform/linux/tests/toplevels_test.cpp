/*
 * Checks fullscreen_shows with hand-built window states, so no compositor is needed. Each row
 * names one window, the list of windows it is judged among, and whether it should count as
 * showing.
 */
#include "host/platform/linux/wayland/toplevels.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace brindlow::linux_shell::wayland {
namespace {

// The numbers only tell outputs apart. No wl_output exists behind such a pointer, so code under
// test may compare it but not dereference it.
wl_output* output(uintptr_t n) { return reinterpret_cast<wl_output*>(n); }

TEST(ForeignToplevels, AFullScreenWindowShowsWhileItOrAWindowElsewhereIsActive) {
  // The flags after the outputs are, in order, full-screen, minimised and active.
  const ToplevelState video{{output(2)}, true, false, false};
  const ToplevelState active_video{{output(2)}, true, false, true};
  const ToplevelState editor_first{{output(1)}, false, false, true};  // the user works on the other output
  const ToplevelState editor_same{
      {output(2)}, false, false, true};  // a window on the video's workspace is active
  const ToplevelState idle_first{{output(1)}, false, false, false};
  const ToplevelState minimised{{output(2)}, true, true, true};
  const ToplevelState other_full{{output(1)}, true, false, true};
  struct Case {
    const char* what;
    const ToplevelState* window;
    // The window under test is in its own list under the same address, so the function has to cope
    // with meeting it there.
    std::vector<const ToplevelState*> all;
    bool shows;
  } cases[] = {
      {"the active full-screen window", &active_video, {&active_video, &idle_first}, true},
      {"a window is active on another output", &video, {&video, &editor_first}, true},
      {"a full-screen window is active on another output", &video, {&video, &other_full}, true},
      {"a window on its own output is active (another workspace)", &video, {&video, &editor_same}, false},
      {"none is active (an empty workspace)", &video, {&video, &idle_first}, false},
      {"minimised", &minimised, {&minimised}, false},
      {"not full-screen", &editor_first, {&editor_first}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(fullscreen_shows(*c.window, c.all), c.shows) << c.what;
}

}  // namespace
}  // namespace brindlow::linux_shell::wayland
