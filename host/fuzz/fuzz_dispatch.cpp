// Whole page messages, as the page's bridge posts them, through the command
// hook the real program gives its shell: nothing may crash, and a rejected
// call must leave the state and the shell untouched.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/app.h"
#include "host/bridge.h"
#include "host/hotkey_tray.h"
#include "host/overlays.h"
#include "host/tests/fake_platform.h"
#include "host/watch_loop.h"

namespace {

using brindlow::Host;
using brindlow::testing::FakePlatform;

struct Snapshot {
  std::vector<brindlow::OverlayInfo> overlays;
  std::string home_label;
  std::optional<std::string> hide_accelerator;
  std::map<std::string, std::vector<brindlow::HitRect>, std::less<>> hit_regions;
  bool crossing;
  std::vector<brindlow::Shortcut> shortcuts;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Host& host, const FakePlatform& fake) {
  const brindlow::AppState& s = host.state;
  return {s.overlays.get(),    s.home_label.get(), s.hide_accelerator.get(),
          s.hit_regions.get(), s.crossing.get(),   fake.registered_shortcuts()};
}

struct World {
  World() {
    fake.add_window("main");
    fake.set_monitors({{0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 1.5}, {-1280, 0, 1280, 1024, 1.25}});
    brindlow::rebuild_overlays(host);
    brindlow::register_hide_hotkey(host, "CommandOrControl+Backquote");
  }
  FakePlatform fake;
  Host host{fake};
  brindlow::WatchLoop watch{host};
  brindlow::ShellHooks hooks = brindlow::shell_hooks(host, watch, std::nullopt);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  static const char* const kCallers[] = {"main", "overlay-1", "overlay-2", "overlay-9"};
  if (size < 1) return 0;

  // Byte 0 picks the caller; the rest is the message text.
  const std::string caller = kCallers[data[0] % 4];
  const std::string message(reinterpret_cast<const char*>(data + 1), size - 1);

  world.fake.clear_log();
  const Snapshot before = snapshot(world.host, world.fake);
  brindlow::CommandReply reply = world.hooks.command(caller, message);
  if (!reply.ok) {
    if (!(snapshot(world.host, world.fake) == before) || !world.fake.emitted().empty()) {
      std::fprintf(stderr, "rejected call changed the state: %s -> %s\n", message.c_str(),
                   reply.body.c_str());
      std::abort();
    }
  }
  world.fake.drop_posted();
  return 0;
}
