// A start of the program, from its command line to its exit code.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "host/app.h"
#include "host/command_line.h"

namespace brindlow {

// What a start answers before any platform exists: the usage, the version, or
// a malformed command line (message and usage on `err`, 2). None when the
// program has to go on.
std::optional<int> answer_without_platform(const CliParse& cli, std::string_view program, std::ostream& out,
                                           std::ostream& err);

// Runs the program for a well-formed command line: the shell, or an action
// carried out by the running copy.
int run_program(Platform& platform, AssetProvider assets, const CommandLine& line, std::ostream& err);

}  // namespace brindlow
