/*
 * These tests check that a Json object keeps its key order and finds the right values after
 * parsing, erasing, copying and clearing, at several sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/events.h"

namespace brindlow {
namespace {

// For example, object_of(2) gives {"k0":0,"k1":1}. The tail goes in as raw text before the closing
// brace, so it must bring its own leading comma.
std::string object_of(int keys, const std::string& tail = "") {
  std::string text = "{";
  for (int i = 0; i < keys; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  return text + tail + "}";
}

std::vector<std::string> keys_of(const Json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

// Small objects are scanned, large ones indexed: both must behave as one ordered map.
class JsonMapTest : public ::testing::TestWithParam<int> {};

TEST_P(JsonMapTest, KeepsOrderAndTheLastOfRepeatedKeys) {
  const int n = GetParam();
  Json j = Json::parse(object_of(n, ",\"k0\":-1,\"z\":true"));
  // The repeated k0 collapses into one entry and z adds one, so n = 3 gives 4 keys.
  ASSERT_EQ(j.size(), static_cast<std::size_t>(n + 1));
  EXPECT_EQ(j.at("k0"), -1) << "the last of repeated keys wins, at the first one's place";
  EXPECT_EQ(keys_of(j).front(), "k0");
  EXPECT_EQ(keys_of(j).back(), "z");
  EXPECT_EQ(j.at("k" + std::to_string(n - 1)), n - 1);
  EXPECT_EQ(j.count("missing"), 0u);
  EXPECT_EQ(j.dump().substr(0, 9), "{\"k0\":-1,");
}

TEST_P(JsonMapTest, LookupsFollowErasesCopiesAndClears) {
  const int n = GetParam();
  Json j = Json::parse(object_of(n));
  j.erase("k0");
  EXPECT_FALSE(j.contains("k0"));
  EXPECT_EQ(j.at("k1"), 1);
  EXPECT_EQ(j["k" + std::to_string(n - 1)], n - 1) << "positions moved down by the erase";
  j["added"] = "x";
  EXPECT_EQ(keys_of(j).back(), "added");

  // The copy must find keys by itself, without leaning on the original's lookup data.
  const Json copy = j;
  EXPECT_EQ(copy.at("added"), "x");
  EXPECT_EQ(copy.find("k1").value(), 1);
  EXPECT_EQ(copy, j);

  j.clear();
  EXPECT_FALSE(j.contains("k1"));
  // Positions remembered from before the clear would now be stale.
  j["k1"] = 7;
  EXPECT_EQ(j.at("k1"), 7);
  EXPECT_EQ(j.size(), 1u);
}

// Sizes below 2 would break the tests, which expect k1 to exist.
INSTANTIATE_TEST_SUITE_P(Sizes, JsonMapTest, ::testing::Values(3, 40, 5000));

}  // namespace
}  // namespace brindlow
