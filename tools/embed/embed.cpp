// Packs the built page into the program: every file of the dist folder is
// brotli-compressed into one blob (pulled in by the assembler's .incbin) and
// listed in a small index sorted by absolute path.
//
//   brindlow-embed <dist-dir> <out-dir>
//
// Compressed files are cached by content under <out-dir>/cache, so changing one
// page file recompresses only that file. Outputs are rewritten only when their
// bytes change, which keeps the build from relinking for nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;  // "/index.html"
  fs::path source;
  std::string data;
  std::string compressed;
  std::string cache_name;
};

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes through a temporary and a rename so an interrupted build never leaves
// a half-written output that looks current.
bool write_if_changed(const fs::path& path, const std::string& bytes) {
  std::string old;
  if (fs::exists(path) && read_file(path, old) && old == bytes) return true;
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

// Content key for the cache; not a security boundary, only has to tell
// different file contents apart.
std::string content_key(const std::string& data, int quality) {
  uint64_t a = 1469598103934665603ull, b = 1099511628211ull * 31;
  for (unsigned char c : data) {
    a = (a ^ c) * 1099511628211ull;
    b = (b + c) * 6364136223846793005ull + 1442695040888963407ull;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%016llx%016llx-%zu-q%d.br", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b), data.size(), quality);
  return buf;
}

// Big binaries (models) take long at the top quality for little gain.
int quality_for(const File& f) { return f.data.size() > (4u << 20) ? 9 : BROTLI_MAX_QUALITY; }

bool compress(const std::string& in, int quality, std::string& out) {
  size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: brindlow-embed <dist-dir> <out-dir>\n";
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path out_dir = argv[2];
  const fs::path cache_dir = out_dir / "cache";
  std::error_code ec;
  fs::create_directories(cache_dir, ec);
  if (ec) {
    std::cerr << "brindlow-embed: cannot create " << cache_dir << ": " << ec.message() << "\n";
    return 1;
  }

  std::vector<File> files;
  if (fs::is_directory(dist)) {
    for (auto it = fs::recursive_directory_iterator(dist, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_regular_file()) continue;
      File f;
      f.source = it->path();
      f.key = "/" + fs::relative(it->path(), dist).generic_string();
      files.push_back(std::move(f));
    }
  } else {
    std::cerr << "brindlow-embed: " << dist << " does not exist; embedding no page\n";
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

  for (File& f : files) {
    if (!read_file(f.source, f.data)) {
      std::cerr << "brindlow-embed: cannot read " << f.source << "\n";
      return 1;
    }
    f.cache_name = content_key(f.data, quality_for(f));
  }

  // Cache misses are compressed on a couple of threads; the machines building
  // this are shared, so no more than two.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex err_mutex;
  auto worker = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      File& f = files[i];
      const fs::path cached = cache_dir / f.cache_name;
      if (read_file(cached, f.compressed)) continue;
      if (!compress(f.data, quality_for(f), f.compressed) || !write_if_changed(cached, f.compressed)) {
        std::lock_guard lock(err_mutex);
        std::cerr << "brindlow-embed: cannot compress " << f.source << "\n";
        failed = true;
      }
    }
  };
  std::thread helper(worker);
  worker();
  helper.join();
  if (failed) return 1;

  std::string blob;
  std::ostringstream index;
  index << "// Generated by brindlow-embed from " << dist.generic_string() << "; do not edit.\n";
  size_t total = 0;
  for (const File& f : files) {
    index << "{" << c_string(f.key) << ", " << blob.size() << "u, " << f.compressed.size() << "u, "
          << f.data.size() << "u},\n";
    blob += f.compressed;
    total += f.data.size();
  }
  if (!write_if_changed(out_dir / "assets_blob.bin", blob) ||
      !write_if_changed(out_dir / "assets_index.inc", index.str())) {
    std::cerr << "brindlow-embed: cannot write to " << out_dir << "\n";
    return 1;
  }

  // Drop cache entries no current file uses.
  std::set<std::string> used;
  for (const File& f : files) used.insert(f.cache_name);
  for (const auto& entry : fs::directory_iterator(cache_dir, ec)) {
    if (!used.count(entry.path().filename().string())) fs::remove(entry.path(), ec);
  }

  std::cout << "brindlow-embed: " << files.size() << " files, " << total << " bytes -> " << blob.size()
            << " bytes\n";
  return 0;
}
