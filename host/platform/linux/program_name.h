// The command line as main() gets it.
#pragma once

#include <string_view>
#include <vector>

namespace brindlow::linux_shell {

inline std::vector<std::string_view> arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string_view>(argv + 1, argv + argc) : std::vector<std::string_view>{};
}

// The name the program was started as, without its folder, for messages.
inline std::string_view program_name(int argc, char** argv) {
  std::string_view name = argc > 0 && argv[0] ? argv[0] : "brindlow";
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name.empty() ? "brindlow" : name;
}

}  // namespace brindlow::linux_shell
