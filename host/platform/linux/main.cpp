// The program: the host's logic on the GTK/WebKitGTK shell, serving the page
// compiled into this binary.
#include <iostream>

#include "host/assets.h"
#include "host/platform/linux/backend_choice.h"
#include "host/platform/linux/linux_platform.h"
#include "host/platform/linux/program_name.h"
#include "host/program.h"

int main(int argc, char** argv) {
  const brindlow::CliParse cli = brindlow::parse_command_line(brindlow::linux_shell::arguments(argc, argv));
  if (auto done = brindlow::answer_without_platform(cli, brindlow::linux_shell::program_name(argc, argv),
                                                    std::cout, std::cerr)) {
    return *done;
  }
  brindlow::linux_shell::LinuxPlatform platform(cli.line->backend);
  return brindlow::run_program(
      platform, [](std::string_view path) { return brindlow::embedded_assets().find(path); }, *cli.line,
      std::cerr);
}
