/*
 * Checks software_gl_expected against small directories built under the test's temporary
 * directory, so the result does not depend on the graphics hardware of the machine running it.
 * Each row pairs a directory listing with a forced setting, where null means the setting is
 * absent.
 */
#include "host/platform/linux/software_gl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brindlow::linux_shell {
namespace {

namespace fs = std::filesystem;

// A stand-in for /dev/dri holding the given entries (plain files will do).
fs::path dri_dir_with(const std::vector<std::string>& entries, const std::string& name) {
  fs::path dir = fs::path(testing::TempDir()) / ("dri-" + name);
  // The temporary directory can outlive a run, so leftovers go first; an old renderD128 would turn
  // a software row into a hardware one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file exists before the next
  // one is made.
  for (const auto& e : entries) std::ofstream(dir / e).put('\n');
  return dir;
}

TEST(SoftwareGl, ExpectedOnlyWithoutARenderNodeOrWhenAskedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    bool missing_dir;
    const char* forced;
    bool software;
  } cases[] = {
      {"no-dri", {}, true, nullptr, true},
      {"empty", {}, false, nullptr, true},
      // A display-only card (or a KMS-only device) gives Mesa nothing to render with.
      {"card-only", {"card0"}, false, nullptr, true},
      {"render-node", {"card0", "renderD128"}, false, nullptr, false},
      {"forced", {"card0", "renderD128"}, false, "1", true},
      {"forced-true", {"renderD128"}, false, "true", true},
      {"not-forced-0", {"renderD128"}, false, "0", false},
      {"not-forced-empty", {"renderD128"}, false, "", false},
  };
  for (const Case& c : cases) {
    fs::path dir =
        c.missing_dir ? fs::path(testing::TempDir()) / "dri-does-not-exist" : dri_dir_with(c.entries, c.name);
    EXPECT_EQ(software_gl_expected(dir.c_str(), c.forced), c.software) << c.name;
  }
}

}  // namespace
}  // namespace brindlow::linux_shell
