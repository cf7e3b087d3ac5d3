// The program file this process runs, from /proc/self/exe's link text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlow::linux_shell {

// Linux marks the link " (deleted)" once the file was replaced or removed
// under the running process: after a package upgrade the path names the new
// program, which is what a login entry should start; with no program there
// any more there is nothing to name.
template <class IsProgram>
std::optional<std::string> program_on_disk(std::string_view link, IsProgram is_program) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (!link.ends_with(kDeleted)) return std::string(link);
  std::string path(link.substr(0, link.size() - kDeleted.size()));
  if (path.empty() || !is_program(path)) return std::nullopt;
  return path;
}

}  // namespace brindlow::linux_shell
