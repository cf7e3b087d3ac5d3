/*
 * Checks program_on_disk against a table of link texts, with a lambda in place of the disk lookup,
 * so no real program has to be installed, replaced or removed.
 */
#include "host/platform/linux/program_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brindlow::linux_shell {
namespace {

TEST(ProgramOnDisk, AReplacedProgramIsNamedByItsPathARemovedOneNotAtAll) {
  struct Case {
    const char* link;
    bool there;  // whether a program is at the path without the mark
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"/usr/games/brindlow", false, "/usr/games/brindlow"},
      {"/usr/games/brindlow (deleted)", true, "/usr/games/brindlow"},
      {"/home/u/build/brindlow (deleted)", false, std::nullopt},
      {"/opt/a (deleted) b", false, "/opt/a (deleted) b"},
      {" (deleted)", true, std::nullopt},
  };
  for (const Case& c : cases) {
    // The lambda ignores the path it is given: a row fixes whether the lookup succeeds, not which
    // path was asked for.
    auto got = program_on_disk(c.link, [&](const std::string&) { return c.there; });
    EXPECT_EQ(got, c.want) << c.link;
  }
}

}  // namespace
}  // namespace brindlow::linux_shell
