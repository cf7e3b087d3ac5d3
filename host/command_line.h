// The program's command line: what a start was asked to do.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow {

enum class CliAction {
  Run,          // start, or show the running copy
  Help,         // print the usage
  Version,      // print the version
  ToggleWorld,  // ask the running copy to hide or show its world
  Menu,         // ask the running copy to open its menu; start one if none runs
};

// Which display backend to use; none lets the program choose.
enum class Backend { X11, Wayland };

struct CommandLine {
  CliAction action = CliAction::Run;
  std::optional<Backend> backend;
  bool operator==(const CommandLine&) const = default;
};

struct CliParse {
  std::optional<CommandLine> line;
  std::string error;  // when `line` is none: what was wrong, for the user
};

// `args` without the program's own name.
CliParse parse_command_line(const std::vector<std::string_view>& args);

// The usage listing every option; `program` is the name it was started as.
std::string usage_text(std::string_view program);

// The name of the action the running copy carries out for `action`, or empty
// for the actions a start answers itself.
std::string_view remote_action_name(CliAction action);

}  // namespace brindlow
