/*
 * Checks the choice between X11 and native Wayland as a table of request, session and expected
 * result, and the reading of backend names. A session that is Wayland without layer shell, {true,
 * false}, shows the rule: with no request it gets X11, but an explicit request for Wayland is
 * refused.
 */
#include "host/platform/linux/backend_choice.h"

#include <gtest/gtest.h>

namespace brindlow::linux_shell {
namespace {

TEST(BackendChoice, NativeWaylandOnlyWithLayerShellAndARequestWins) {
  constexpr auto X = BackendKind::X11;
  constexpr auto W = BackendKind::Wayland;
  struct Case {
    const char* what;
    std::optional<BackendKind> requested;
    DisplaySession session;
    std::optional<BackendKind> expected;  // none: an error
  } cases[] = {
      {"X11 session", std::nullopt, {false, false}, X},
      {"wlroots or KDE", std::nullopt, {true, true}, W},
      {"GNOME: no layer shell, XWayland", std::nullopt, {true, false}, X},
      {"x11 asked on a layer-shell session", X, {true, true}, X},
      {"x11 asked on an X11 session", X, {false, false}, X},
      {"wayland asked where offered", W, {true, true}, W},
      {"wayland asked without layer shell", W, {true, false}, std::nullopt},
      {"wayland asked on X11", W, {false, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    const BackendChoice got = choose_backend(c.requested, c.session);
    EXPECT_EQ(got.kind, c.expected) << c.what;
    // Kind and error exclude each other: a refusal has a message and no kind, a choice has an
    // empty message.
    EXPECT_EQ(got.error.empty(), c.expected.has_value()) << c.what << ": " << got.error;
  }
  EXPECT_NE(choose_backend(W, {true, false}).error.find("layer-shell"), std::string::npos);
}

TEST(BackendChoice, Names) {
  EXPECT_EQ(backend_named("x11"), BackendKind::X11);
  EXPECT_EQ(backend_named("wayland"), BackendKind::Wayland);
  // Names match exactly, so a capital letter or an empty string gives no backend rather than a
  // default.
  EXPECT_EQ(backend_named("Wayland"), std::nullopt);
  EXPECT_EQ(backend_named(""), std::nullopt);
}

}  // namespace
}  // namespace brindlow::linux_shell
