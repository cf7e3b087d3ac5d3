// The packer run on a small page: what it writes, and that a rebuild after
// one changed file recompresses that file only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the real packer as a child process on a two-file page under a temporary root: dist is its
// input, out its output, with the cache in out/cache. The process id in the root's name keeps test
// processes running side by side apart.
class EmbedToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brindlow-embed-test-" + std::to_string(::getpid()));
    // An earlier process with the same id may have left a cache here, which would spoil the counts
    // below.
    fs::remove_all(root_);
    fs::create_directories(root_ / "dist/src");
    fs::create_directories(root_ / "out");
    write("dist/index.html", "<!doctype html>");
    write("dist/src/app.js", std::string(20000, 'x'));
  }
  void TearDown() override { fs::remove_all(root_); }

  // The temporary stream closes at the end of the statement, so the text is written out before
  // pack() starts the tool.
  void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
  std::string read(const std::string& rel) {
    std::ifstream in(root_ / rel);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  int pack() {
    const std::string cmd = std::string(BRINDLOW_EMBED_TOOL) + " " + (root_ / "dist").string() + " " +
                            (root_ / "out").string() + " > /dev/null";
    return std::system(cmd.c_str());
  }
  // Throws if the packer has made no cache directory. Only names are compared, so the rebuild test
  // relies on an edited file getting a new one.
  std::set<std::string> cache() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ / "out/cache"))
      names.insert(e.path().filename().string());
    return names;
  }

  fs::path root_;
};

TEST_F(EmbedToolTest, IndexesEveryFileByAbsolutePathInOrder) {
  ASSERT_EQ(pack(), 0);
  const std::string index = read("out/assets_index.inc");
  // The first file starts at offset 0 in the blob.
  const size_t html = index.find("{\"/index.html\", 0u, ");
  const size_t js = index.find("{\"/src/app.js\", ");
  ASSERT_NE(html, std::string::npos) << index;
  ASSERT_NE(js, std::string::npos) << index;
  EXPECT_LT(html, js);
  // 20000 is the plain length of app.js; a run of one letter that long shrinks far below the 1000
  // bytes allowed next.
  EXPECT_NE(index.find(", 20000u}"), std::string::npos) << "decompressed size recorded";
  EXPECT_LT(fs::file_size(root_ / "out/assets_blob.bin"), 1000u) << "compressed";
}

TEST_F(EmbedToolTest, OnlyAChangedFileIsCompressedAgain) {
  ASSERT_EQ(pack(), 0);
  const auto before = cache();
  ASSERT_EQ(before.size(), 2u);
  // Dated an hour back, so a rewrite shows however coarse the file system's clock.
  const auto index_time = fs::last_write_time(root_ / "out/assets_index.inc") - std::chrono::hours(1);
  fs::last_write_time(root_ / "out/assets_index.inc", index_time);

  ASSERT_EQ(pack(), 0);
  EXPECT_EQ(cache(), before);
  EXPECT_EQ(fs::last_write_time(root_ / "out/assets_index.inc"), index_time)
      << "an unchanged page rewrites nothing";

  write("dist/index.html", "<!doctype html><title>changed</title>");
  ASSERT_EQ(pack(), 0);
  const auto after = cache();
  ASSERT_EQ(after.size(), 2u) << "the stale entry is dropped";
  std::set<std::string> kept;
  // Names found both before and after are entries that survived: app.js keeps its own, while
  // index.html's was replaced, which leaves one.
  for (const auto& name : after) {
    if (before.count(name)) kept.insert(name);
  }
  EXPECT_EQ(kept.size(), 1u) << "the unchanged file's entry is reused";
}

// No page is not a failure: the tool exits with 0 and still writes both files, an index without
// rows and a blob of zero bytes.
TEST_F(EmbedToolTest, AMissingPageGivesAnEmptyTable) {
  fs::remove_all(root_ / "dist");
  ASSERT_EQ(pack(), 0);
  EXPECT_EQ(read("out/assets_index.inc").find("{\""), std::string::npos);
  EXPECT_EQ(fs::file_size(root_ / "out/assets_blob.bin"), 0u);
}

}  // namespace
