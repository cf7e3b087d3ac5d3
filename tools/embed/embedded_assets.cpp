// The page table of this build: the index written by brindlow-embed over the
// blob that assets_blob.S pulls in.
#include <cstdint>
#include <iterator>

#include "host/assets.h"

extern "C" const uint8_t brindlow_asset_blob[];
extern "C" const uint8_t brindlow_asset_blob_end[];

namespace brindlow {
namespace {

// The trailing sentinel keeps the array well-formed when no page was built.
constexpr AssetEntry kEntries[] = {
#include "assets_index.inc"
    {"", 0, 0, 0},
};

}  // namespace

const AssetTable& embedded_assets() {
  static const AssetTable table(
      std::span<const AssetEntry>(kEntries, std::size(kEntries) - 1),
      std::span<const uint8_t>(brindlow_asset_blob,
                               static_cast<size_t>(brindlow_asset_blob_end - brindlow_asset_blob)));
  return table;
}

}  // namespace brindlow
