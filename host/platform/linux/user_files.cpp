// The user's files, for the login entry, and which overlay wants the keyboard.
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/platform/linux/platform_impl.h"
#include "host/platform/linux/program_path.h"

namespace brindlow::linux_shell {

// The lock is held for the whole scan, so the window map cannot change under the iteration by
// anyone who takes the same lock. With no windows the answer is false.
bool LinuxPlatform::Impl::any_wants_keys() {
  std::lock_guard lock(windows_mutex);
  return std::any_of(windows.begin(), windows.end(),
                     [](const auto& entry) { return entry.second->wants_keys; });
}

std::string LinuxPlatform::user_config_dir() {
  const char* dir = g_get_user_config_dir();
  // A std::string must not be built from a null pointer, so null becomes an empty string.
  return dir ? dir : "";
}

Result<std::string> LinuxPlatform::executable_path() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return Result<std::string>::failure(std::strerror(errno));
    // readlink cuts a long target without an error, so a completely filled buffer may be
    // incomplete. With 4096 bytes, a result of 4095 is taken, while 4096 leads to another try with
    // 8192.
    if (static_cast<std::size_t>(n) < buf.size()) {
      // readlink adds no terminating zero, so the length has to be passed.
      const std::string link(buf.data(), static_cast<std::size_t>(n));
      // The lookup asks for execute permission and not just existence, so a file that cannot be
      // run does not count as the program.
      auto path = program_on_disk(link, [](const std::string& p) { return access(p.c_str(), X_OK) == 0; });
      if (!path) return Result<std::string>::failure("the running program was removed (" + link + ")");
      return Result<std::string>::of(*path);
    }
    buf.resize(buf.size() * 2);
  }
}

Result<std::optional<std::string>> LinuxPlatform::read_file(const std::string& path) {
  using R = Result<std::optional<std::string>>;
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    // A missing file is an ordinary answer, success with no value; any other error is a failure
    // with GLib's text.
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    std::string text = error->message;
    g_error_free(error);
    return missing ? R::of(std::nullopt) : R::failure(text);
  }
  // Built with the length, so zero bytes inside the file are kept.
  std::string out(contents, length);
  g_free(contents);
  return R::of(std::move(out));
}

Status LinuxPlatform::write_file(const std::string& path, const std::string& contents) {
  gchar* dir = g_path_get_dirname(path.c_str());
  // Missing parent directories are created for the user alone; existing ones keep their mode.
  const int made = g_mkdir_with_parents(dir, 0700);
  g_free(dir);
  if (made != 0) return Status::failure(std::strerror(errno));
  GError* error = nullptr;
  // Written beside and renamed over: never a half-written entry.
  if (!g_file_set_contents_full(path.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error)) {
    std::string text = error->message;
    g_error_free(error);
    return Status::failure(text);
  }
  return Status::success();
}

Status LinuxPlatform::remove_file(const std::string& path) {
  // A file that is already gone counts as removed, so the call can be repeated.
  if (g_unlink(path.c_str()) == 0 || errno == ENOENT) return Status::success();
  return Status::failure(std::strerror(errno));
}

}  // namespace brindlow::linux_shell
