/*
 * Turns the argument list into a CommandLine or an error text for the user, and supplies the usage
 * text and the names of remote actions. parse_command_line reads from left to right, trying each
 * word as an action flag and then as --backend, and returns at the first word it cannot accept.
 * Nothing is printed or started here; the caller acts on the result.
 */
#include "host/command_line.h"

namespace brindlow {

namespace {

constexpr std::string_view kBackendOption = "--backend";

std::optional<Backend> backend_named(std::string_view value) {
  if (value == "x11") return Backend::X11;
  if (value == "wayland") return Backend::Wayland;
  return std::nullopt;
}

std::optional<CliAction> action_flag(std::string_view arg) {
  if (arg == "--help" || arg == "-h") return CliAction::Help;
  if (arg == "--version") return CliAction::Version;
  if (arg == "--toggle-world") return CliAction::ToggleWorld;
  if (arg == "--menu") return CliAction::Menu;
  return std::nullopt;
}

CliParse fail(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

CliParse parse_command_line(const std::vector<std::string_view>& args) {
  CommandLine line;
  std::optional<std::string_view> action_arg;
  bool help = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (auto action = action_flag(arg)) {
      // Help is kept apart from `action_arg`, so --menu --help is no conflict.
      if (*action == CliAction::Help) {
        help = true;
        continue;
      }
      // Repeating the same flag is allowed: --menu --menu passes, --menu --version fails.
      if (action_arg && *action_arg != arg) {
        return fail(std::string(*action_arg) + " and " + std::string(arg) + " cannot be used together");
      }
      action_arg = arg;
      line.action = *action;
      continue;
    }
    // The "=" is part of the test so that --backendx falls through to the unknown options.
    if (arg == kBackendOption || arg.starts_with(std::string(kBackendOption) + "=")) {
      std::optional<std::string_view> value;
      if (arg.size() > kBackendOption.size()) {
        // --backend has 9 characters, so --backend=x11 is cut at 10, leaving x11.
        value = arg.substr(kBackendOption.size() + 1);
      } else if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
        // Advancing `i` consumes the value; otherwise the next round would refuse it as an
        // unexpected argument. A following word that starts with "-" is left alone, so --backend
        // --menu fails for want of a value.
        value = args[++i];
      }
      if (!value || value->empty())
        return fail("--backend needs a value: --backend=x11 or --backend=wayland");
      const std::optional<Backend> backend = backend_named(*value);
      if (!backend) {
        return fail("unknown backend \"" + std::string(*value) +
                    "\": use --backend=x11 or --backend=wayland");
      }
      if (line.backend && line.backend != backend) return fail("--backend given twice with different values");
      line.backend = backend;
      continue;
    }
    if (arg.starts_with("-")) return fail("unknown option \"" + std::string(arg) + "\"");
    return fail("unexpected argument \"" + std::string(arg) + "\"");
  }
  // Asked for help, the user gets it whatever else they typed.
  if (help) line.action = CliAction::Help;
  return {line, {}};
}

std::string usage_text(std::string_view program) {
  const std::string p(program.empty() ? "brindlow" : program);
  // The options are written out by hand, so a change to action_flag or backend_named has to be
  // repeated in this text.
  return "Usage: " + p + " [OPTION]\n" +
         "A desktop idle game companion: a team of champions on an overlay over every monitor.\n"
         "Started without options it runs, or shows the copy already running.\n"
         "\n"
         "Options:\n"
         "  --toggle-world       hide or show the running copy's world (the hide hotkey's action);\n"
         "                       fails when no copy runs\n"
         "  --menu               open the running copy's Companion Menu; starts the program\n"
         "                       with the menu open when none runs\n"
         "  --backend=x11|wayland\n"
         "                       use this display backend instead of the one chosen for the session\n"
         "  -h, --help           show this help and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Bind \"" +
         p + " --toggle-world\" to a key in your desktop's keyboard settings where the\n" +
         "hide hotkey cannot be global (see the manual page).\n";
}

std::string_view remote_action_name(CliAction action) {
  switch (action) {
    case CliAction::ToggleWorld:
      return "toggle-world";
    case CliAction::Menu:
      return "menu";
    default:
      // Run, Help and Version end here.
      return {};
  }
}

}  // namespace brindlow
