// The command line, and the actions a later start asks of the running copy.
#include "host/command_line.h"

#include <sstream>

#include "host/hotkey_tray.h"
#include "host/program.h"
#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

using Args = std::vector<std::string_view>;

TEST(CommandLine, ParsesEveryOption) {
  const std::pair<Args, CommandLine> cases[] = {
      {{}, {CliAction::Run, std::nullopt}},
      {{"--toggle-world"}, {CliAction::ToggleWorld, std::nullopt}},
      {{"--menu"}, {CliAction::Menu, std::nullopt}},
      {{"--version"}, {CliAction::Version, std::nullopt}},
      {{"--backend=x11"}, {CliAction::Run, Backend::X11}},
      {{"--backend", "wayland", "--menu"}, {CliAction::Menu, Backend::Wayland}},
      {{"--menu", "--menu"}, {CliAction::Menu, std::nullopt}},
      {{"--backend=x11", "--backend=x11"}, {CliAction::Run, Backend::X11}},
      // Help wins over whatever else was typed, as long as all of it is valid.
      {{"--toggle-world", "-h"}, {CliAction::Help, std::nullopt}},
      {{"--backend=wayland", "--help"}, {CliAction::Help, Backend::Wayland}},
  };
  for (const auto& [args, want] : cases) {
    const CliParse got = parse_command_line(args);
    ASSERT_TRUE(got.line) << (args.empty() ? "" : args[0]) << ": " << got.error;
    EXPECT_EQ(*got.line, want) << (args.empty() ? "" : args[0]);
  }
}

TEST(CommandLine, RefusesWithAReason) {
  const std::pair<Args, const char*> cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"menu"}, "unexpected argument \"menu\""},
      {{"--toggle-world", "--menu"}, "--toggle-world and --menu cannot be used together"},
      {{"--version", "--menu"}, "--version and --menu cannot be used together"},
      {{"--backend"}, "--backend needs a value"},
      {{"--backend="}, "--backend needs a value"},
      {{"--backend", "--menu"}, "--backend needs a value"},
      {{"--backend=mir"}, "unknown backend \"mir\""},
      {{"--backend=X11"}, "unknown backend \"X11\""},
      {{"--backend=x11", "--backend=wayland"}, "--backend given twice"},
      {{"--toggle-world=yes"}, "unknown option \"--toggle-world=yes\""},
      // A malformed line is refused even beside --help: it would be a typo.
      {{"--help", "--bogus"}, "unknown option \"--bogus\""},
  };
  for (const auto& [args, want] : cases) {
    const CliParse got = parse_command_line(args);
    EXPECT_FALSE(got.line) << args[0];
    EXPECT_NE(got.error.find(want), std::string::npos) << got.error;
  }
}

TEST(CommandLine, HelpVersionAndErrorsAnswerWithoutAPlatform) {
  struct Case {
    Args args;
    std::optional<int> code;
    std::string out;  // a part of what goes to stdout
    std::string err;  // a part of what goes to stderr
  };
  const Case cases[] = {
      {{"--help"}, 0, "--toggle-world", ""},
      {{"--version"}, 0, "Brindlow 0.1.0\n", ""},
      {{"--nope"}, 2, "", "brindlow: unknown option \"--nope\"\n\nUsage: brindlow"},
      {{"--menu"}, std::nullopt, "", ""},
      {{}, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(answer_without_platform(parse_command_line(c.args), "brindlow", out, err), c.code);
    EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    if (c.out.empty()) {
      EXPECT_EQ(out.str(), "");
    }
    if (c.err.empty()) {
      EXPECT_EQ(err.str(), "");
    }
  }
  // The usage names every option.
  const std::string usage = usage_text("brindlow");
  for (const char* option : {"--toggle-world", "--menu", "--backend=x11|wayland", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST(ToggleWorldCommand, SucceedsOnlyWhenTheRunningCopyDidIt) {
  const std::tuple<ActionReply, int, std::string> cases[] = {
      {{ActionSent::Done, {}}, 0, ""},
      {{ActionSent::NotRunning, {}}, 1, "Brindlow is not running"},
      {{ActionSent::NoSessionBus, {}}, 1, "no session bus"},
      {{ActionSent::Refused, "Timeout was reached"}, 1, "did not toggle its world: Timeout was reached"},
  };
  for (const auto& [reply, code, message] : cases) {
    FakePlatform fake;
    fake.set_action_reply(reply);
    std::ostringstream err;
    EXPECT_EQ(run_program(fake, icon_only_assets(), {CliAction::ToggleWorld, std::nullopt}, err), code);
    EXPECT_EQ(fake.actions_sent(), std::vector<std::string>{"toggle-world"});
    EXPECT_FALSE(fake.config()) << "a toggle never starts the program";
    if (message.empty()) {
      EXPECT_EQ(err.str(), "");
    }
    EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
  }
}

TEST(MenuCommand, TheRunningCopyOpensItsMenu) {
  FakePlatform fake;
  fake.set_action_reply({ActionSent::Done, {}});
  std::ostringstream err;
  EXPECT_EQ(run_program(fake, icon_only_assets(), {CliAction::Menu, std::nullopt}, err), 0);
  EXPECT_EQ(fake.actions_sent(), std::vector<std::string>{"menu"});
  EXPECT_FALSE(fake.config());
}

// With no copy to ask (or one on its way out), the start opens its own menu:
// the home page's first start is told so, once; satellites never are.
TEST(MenuCommand, WithoutARunningCopyTheStartOpensTheMenuOnce) {
  for (ActionSent outcome : {ActionSent::NotRunning, ActionSent::Refused, ActionSent::NoSessionBus}) {
    FakePlatform fake;
    fake.set_monitors({mon(0, 0), mon(1920, 0)});
    fake.set_action_reply({outcome, {}});
    std::vector<std::string> answers;
    fake.set_script([&](FakePlatform& f) {
      auto ask = [&](const char* label) {
        answers.push_back(Json::parse(f.hooks().command(label, page_message("get_window_config")).body)
                                  .value("openMenu", false)
                              ? "open"
                              : "-");
      };
      ask("overlay-1");
      ask("main");
      ask("main");  // the page reloaded
      f.request_exit(0);
    });
    std::ostringstream err;
    EXPECT_EQ(run_program(fake, icon_only_assets(), {CliAction::Menu, std::nullopt}, err), 0);
    EXPECT_EQ(answers, (std::vector<std::string>{"-", "open", "-"}));
  }
  // A plain start opens nothing.
  FakePlatform fake;
  fake.set_monitors({mon(0, 0)});
  bool opened = true;
  fake.set_script([&](FakePlatform& f) {
    opened =
        Json::parse(f.hooks().command("main", page_message("get_window_config")).body).contains("openMenu");
    f.request_exit(0);
  });
  std::ostringstream err;
  EXPECT_EQ(run_program(fake, icon_only_assets(), {}, err), 0);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(fake.actions_sent().empty());
}

// What the running copy does for a later start's action: the hotkey's toggle,
// the tray's Open Character Menu, or a refusal that reaches the caller.
TEST(RunningCopy, CarriesOutTheNamedActions) {
  FakePlatform fake;
  fake.set_monitors({mon(1920, 0), mon(0, 0)}, 1);
  using E = FakePlatform::Emitted;
  std::vector<std::pair<bool, std::vector<E>>> got;
  fake.set_script([&](FakePlatform& f) {
    (void)f.hooks().command("main", page_message("get_window_config"));
    auto action = f.instance_action();
    ASSERT_TRUE(action);
    for (const char* name : {"toggle-world", "menu", "quit", "", "Toggle-World"}) {
      f.clear_log();
      const bool known = action(name);
      got.emplace_back(known, f.emitted());
    }
    f.request_exit(0);
  });
  EXPECT_EQ(run_host(fake, icon_only_assets()), 0);
  const std::vector<std::pair<bool, std::vector<E>>> want = {
      {true, {{"*", "toggle-peek", "null"}}},
      {true, {{"main", "ui-open-menu", "null"}}},
      {false, {}},
      {false, {}},
      {false, {}},
  };
  EXPECT_EQ(got, want);
}

// Asked before the home page listens (the copy is still starting, or its page
// reloads), the menu opens with that page's start: once, not lost, not twice.
TEST(RunningCopy, AMenuAskedBeforeTheHomePageListensOpensWithIt) {
  FakePlatform fake;
  fake.set_monitors({mon(0, 0), mon(1920, 0)});
  std::vector<FakePlatform::Emitted> early, late;
  std::vector<bool> told;
  fake.set_script([&](FakePlatform& f) {
    auto role = [&](const char* label) {
      return Json::parse(f.hooks().command(label, page_message("get_window_config")).body)
          .contains("openMenu");
    };
    auto action = f.instance_action();
    f.clear_log();
    action("menu");
    action("menu");  // twice: still one menu
    early = f.emitted("ui-open-menu");
    told = {role("overlay-1"), role("main"), role("main")};
    action("menu");
    late = f.emitted("ui-open-menu");
    f.request_exit(0);
  });
  EXPECT_EQ(run_host(fake, icon_only_assets()), 0);
  EXPECT_TRUE(early.empty());
  EXPECT_EQ(told, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(late, (std::vector<FakePlatform::Emitted>{{"main", "ui-open-menu", "null"}}));
}

}  // namespace
}  // namespace brindlow::testing
