// The program as the end-to-end tests drive it: the real host and shell, with
// the control channel of control.cpp on stdin/stdout, and the real command
// line.
#include <iostream>

#include "host/platform/linux/backend_choice.h"
#include "host/platform/linux/e2e/probe.h"
#include "host/platform/linux/program_name.h"
#include "host/program.h"

int main(int argc, char** argv) {
  const brindlow::CliParse cli = brindlow::parse_command_line(brindlow::linux_shell::arguments(argc, argv));
  if (auto done = brindlow::answer_without_platform(cli, brindlow::linux_shell::program_name(argc, argv),
                                                    std::cout, std::cerr)) {
    return *done;
  }
  brindlow::linux_shell::LinuxPlatform platform(cli.line->backend);
  return brindlow::linux_shell::run_with_control_channel(
      platform, [&cli](brindlow::Platform& shell, brindlow::AssetProvider assets) {
        return brindlow::run_program(shell, std::move(assets), *cli.line, std::cerr);
      });
}
