/*
 * Checks AssetTable lookups and content_type_for against a table built in memory. SetUp compresses
 * four small files into one blob, keeps their plain text, and builds the table; the tests then ask
 * for paths and compare the bytes and type that come back. Entries are put in at the front while
 * the blob and the originals grow at the back, so entries_ runs in the reverse order of the other
 * two.
 */
#include "host/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlow {
namespace {

// A table built the way the packer builds it: brotli streams back to back.
class AssetTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add("/index.html", "<!doctype html><title>x</title>");
    add("/src/app.js", std::string(5000, 'a') + "export {}");
    // The explicit length keeps the NUL bytes: without it the string would end after \x02, at 5
    // bytes instead of 8.
    add("/docs/characters/rogue/anim/sleep.glb", std::string("glTF\x02\0\0\0", 8));
    add("/empty.txt", "");
    table_ = AssetTable(entries_, blob_);
  }

  void add(std::string_view path, const std::string& data) {
    // Goes into the encoder as the room in `out` and comes back as the compressed length.
    size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::vector<uint8_t> out(size);
    ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), &size, out.data()));
    // Deliberately unsorted: the table must not rely on its input's order.
    entries_.insert(entries_.begin(), AssetEntry{path, blob_.size(), size, data.size()});
    // The entry took blob_.size() as its offset before this append, so the two steps can't be
    // swapped. Only the first `size` bytes are the stream; the rest of `out` is spare room.
    blob_.insert(blob_.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
    originals_.push_back(data);
  }

  std::vector<AssetEntry> entries_;
  std::vector<uint8_t> blob_;
  std::vector<std::string> originals_;
  AssetTable table_;
};

TEST_F(AssetTableTest, ServesEveryFileDecompressedWithItsType) {
  struct Case {
    std::string_view request;
    // Index into originals_, which follows the order of the add() calls in SetUp: 0 is
    // /index.html, 3 is /empty.txt.
    size_t original;
    std::string_view type;
  } cases[] = {
      {"/index.html", 0, "text/html"},
      {"/", 0, "text/html"},
      {"", 0, "text/html"},
      {"/src/app.js?v=3#top", 1, "text/javascript"},
      {"src/app.js", 1, "text/javascript"},
      {"/docs/characters/rogue/anim/sleep.glb", 2, "model/gltf-binary"},
      {"/empty.txt", 3, "text/plain"},
  };
  for (const Case& c : cases) {
    auto asset = table_.find(c.request);
    ASSERT_TRUE(asset) << c.request;
    EXPECT_EQ(asset->bytes, originals_[c.original]) << c.request;
    EXPECT_EQ(asset->content_type, c.type) << c.request;
  }
}

TEST_F(AssetTableTest, UnknownPathsAreNotFound) {
  for (std::string_view p :
       {"/nope.html", "/INDEX.HTML", "/src", "/src/", "/src/app.js/", "/../index.html"}) {
    EXPECT_FALSE(table_.find(p)) << p;
  }
}

TEST_F(AssetTableTest, DamagedEntriesAreNotServed) {
  // A size that disagrees with the stream, and a stream running past the blob.
  std::vector<AssetEntry> bad = {entries_.back(), entries_.back()};
  // Both copies start as /index.html, which was added first and so ended up last in entries_.
  bad[0].path = "/wrong-size.html";
  bad[0].size += 1;
  bad[1].path = "/past-end.html";
  bad[1].offset = blob_.size() - 1;
  AssetTable table(bad, blob_);
  EXPECT_FALSE(table.find("/wrong-size.html"));
  EXPECT_FALSE(table.find("/past-end.html"));
}

// Case does not matter in an extension (/M.GLB), and a dot in a directory name is not one
// (/d.ir/noext).
TEST(ContentType, ByExtension) {
  struct Case {
    std::string_view path, type;
  } cases[] = {
      {"/a.css", "text/css"},
      {"/a.json", "application/json"},
      {"/a.png", "image/png"},
      {"/f.woff2", "font/woff2"},
      {"/f.woff", "font/woff"},
      {"/i.svg", "image/svg+xml"},
      {"/M.GLB", "model/gltf-binary"},
      {"/x.wasm", "application/wasm"},
      {"/noext", "application/octet-stream"},
      {"/d.ir/noext", "application/octet-stream"},
      {"/a.unknown", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace brindlow
