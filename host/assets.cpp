/*
 * Answers request paths with files unpacked from one compressed blob. The constructor sorts the
 * index by path, which the binary search in find relies on. A lookup then cleans the path, locates
 * its entry, checks the entry's range against the blob, decompresses the stream into a fresh
 * buffer and adds a content type taken from the extension. Results are not cached, so asking twice
 * decompresses twice.
 */
#include "host/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace brindlow {

// The entries are copied, but their paths and the blob remain views: the storage behind both must
// outlive the table.
AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const uint8_t> blob)
    : entries_(entries.begin(), entries.end()), blob_(blob) {
  std::sort(entries_.begin(), entries_.end(),
            [](const AssetEntry& a, const AssetEntry& b) { return a.path < b.path; });
}

std::optional<AssetData> AssetTable::find(std::string_view path) const {
  // The scheme handler hands us URL paths: drop query and fragment, and serve
  // the document for the bare origin.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  // Declared outside the branch because path may point into it until the function returns.
  std::string normalized;
  if (path.front() != '/') {
    normalized = "/" + std::string(path);
    path = normalized;
  }

  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == entries_.end() || it->path != path) return std::nullopt;
  // Subtracting avoids a sum that could wrap around. With a blob of 100 bytes and offset 90, a
  // compressed size of 20 exceeds the remaining 10 and is refused.
  if (it->offset > blob_.size() || it->compressed_size > blob_.size() - it->offset) return std::nullopt;

  AssetData out;
  out.content_type = std::string(content_type_for(path));
  out.bytes.resize(it->size);
  // Goes in as the buffer's capacity and comes back as the number of bytes written, so a stream
  // shorter than the index promises is caught as well.
  size_t decoded = it->size;
  if (BrotliDecoderDecompress(it->compressed_size, blob_.data() + it->offset, &decoded,
                              reinterpret_cast<uint8_t*>(out.bytes.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != it->size) {
    return std::nullopt;
  }
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"},  {"glb", "model/gltf-binary"},
      {"gltf", "model/gltf+json"},  {"bin", "application/octet-stream"},
      {"wasm", "application/wasm"}, {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},       {"gif", "image/gif"},
      {"svg", "image/svg+xml"},     {"ico", "image/x-icon"},
      {"ktx2", "image/ktx2"},       {"woff2", "font/woff2"},
      {"woff", "font/woff"},        {"ttf", "font/ttf"},
      {"otf", "font/otf"},          {"txt", "text/plain"},
      {"md", "text/markdown"},      {"mp3", "audio/mpeg"},
      {"ogg", "audio/ogg"},         {"wav", "audio/wav"},
  }};
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace brindlow
