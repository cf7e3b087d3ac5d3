// The page's files compiled into the program: a sorted index over one blob of
// brotli streams, decompressed on request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/platform.h"

namespace brindlow {

struct AssetEntry {
  std::string_view path;  // absolute: "/index.html"
  uint64_t offset;        // into the blob
  uint64_t compressed_size;
  uint64_t size;  // decompressed
};

class AssetTable {
 public:
  AssetTable() = default;
  AssetTable(std::span<const AssetEntry> entries, std::span<const uint8_t> blob);

  // Looks up a request path ("/", "/src/app.js?v=1"); nullopt for an unknown
  // path or a damaged entry.
  std::optional<AssetData> find(std::string_view path) const;
  size_t size() const { return entries_.size(); }

 private:
  std::vector<AssetEntry> entries_;  // sorted by path
  std::span<const uint8_t> blob_;
};

// MIME type from the file name's extension.
std::string_view content_type_for(std::string_view path);

// The table built into this program (empty when it was built without a page).
const AssetTable& embedded_assets();

}  // namespace brindlow
