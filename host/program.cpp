/*
 * Turns a parsed command line into an exit code in two stages. The first answers what needs no
 * platform, and an empty optional from it means the start goes on to the second, which messages
 * the running copy or starts the host. A malformed line gives 2, a toggle that did not happen
 * gives 1, and a started host supplies its own code.
 */
#include "host/program.h"

namespace brindlow {

std::optional<int> answer_without_platform(const CliParse& cli, std::string_view program, std::ostream& out,
                                           std::ostream& err) {
  // Tested first because the switch below dereferences cli.line.
  if (!cli.line) {
    err << program << ": " << cli.error << "\n\n" << usage_text(program);
    return 2;
  }
  switch (cli.line->action) {
    case CliAction::Help:
      out << usage_text(program);
      return 0;
    case CliAction::Version:
      out << kProductName << ' ' << kVersion << '\n';
      return 0;
    default:
      return std::nullopt;
  }
}

namespace {

int toggle_world(Platform& platform, std::ostream& err) {
  const ActionReply reply = platform.send_action(kIdentifier, remote_action_name(CliAction::ToggleWorld));
  switch (reply.outcome) {
    case ActionSent::Done:
      return 0;
    case ActionSent::NotRunning:
      err << "Brindlow is not running: there is no world to hide or show. Start it first.\n";
      return 1;
    case ActionSent::NoSessionBus:
      err << "Brindlow cannot reach a running copy: there is no session bus.\n";
      return 1;
    case ActionSent::Refused:
      // Leaves the switch for the message below, the one outcome here that prints the reply's own
      // error text.
      break;
  }
  err << "the running Brindlow did not toggle its world: " << reply.error << '\n';
  return 1;
}

}  // namespace

int run_program(Platform& platform, AssetProvider assets, const CommandLine& line, std::ostream& err) {
  switch (line.action) {
    case CliAction::ToggleWorld:
      return toggle_world(platform, err);
    case CliAction::Menu:
      // Whatever kept the running copy from opening it (none runs, it is on
      // its way out), a start opens the menu: its own, or the owner's.
      if (platform.send_action(kIdentifier, remote_action_name(CliAction::Menu)).outcome ==
          ActionSent::Done) {
        return 0;
      }
      return run_host(platform, std::move(assets), {.open_menu = true});
    default:
      return run_host(platform, std::move(assets));
  }
}

}  // namespace brindlow
