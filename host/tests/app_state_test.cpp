// A field whose update threw midway reads as its initial value and drops
// later updates; the rest of the state keeps working.
#include <functional>
#include <stdexcept>

#include "host/handoff.h"
#include "host/hotkey_tray.h"
#include "host/tests/host_fixture.h"
#include "host/watch_loop.h"

namespace brindlow::testing {
namespace {

// Breaks a field the way a failed update would: the exception has to reach the caller, and the
// field must report itself unusable afterwards.
template <class T>
void poison(Guarded<T>& field) {
  EXPECT_THROW(field.update([](T&) { throw std::runtime_error("midway"); }), std::runtime_error);
  EXPECT_FALSE(field.usable());
}

TEST(Guarded, ThrowingUpdateMakesTheLockUnusable) {
  Guarded<std::string> g{"main"};
  EXPECT_TRUE(g.set("overlay-1"));
  EXPECT_EQ(g.get(), "overlay-1");
  poison(g);
  // The earlier overlay-1 is lost too: reads fall back to the value given at construction, whose
  // four letters the size below counts.
  EXPECT_EQ(g.get(), "main");
  EXPECT_FALSE(g.set("overlay-2"));
  EXPECT_EQ(g.get(), "main");
  EXPECT_EQ(g.read([](const std::string& s) { return s.size(); }), 4u);
}

// Starts with two monitors side by side and both pages listening, so a changed answer comes from
// the one field a test breaks.
class UnusableLock : public HostTest {
 protected:
  void SetUp() override {
    layout({mon(0, 0), mon(1920, 0)});
    // Both pages have started and listen.
    host.state.listening.set({"main", "overlay-1"});
  }
};

// With the list unreadable, overlay-1 is described as a lone home window, and main finds no
// neighbour on its right to hand anything to.
TEST_F(UnusableLock, OverlaysReadEmpty) {
  poison(host.state.overlays);
  EXPECT_EQ(
      call("overlay-1", "get_window_config").body,
      R"({"label":"overlay-1","isHome":true,"neighbors":{"left":null,"right":null},"satellites":[],"softwareGL":false,"hotkey":"grab"})");
  EXPECT_EQ(call("main", "cross_drag", R"({"dir":"right","payload":{"id":"mage"},"entryFracY":0.5})").body,
            "false");
  call("main", "recall");
  EXPECT_TRUE(fake.emitted().empty());
  // A rebuild still publishes the home label; the list update is dropped.
  rebuild_overlays(host);
  EXPECT_TRUE(host.state.overlays.get().empty());
}

// The label is changed before the field breaks, so the event going to main shows the fallback and
// not the stored overlay-1.
TEST_F(UnusableLock, HomeLabelReadsMain) {
  host.state.home_label.set("overlay-1");
  poison(host.state.home_label);
  call("overlay-1", "send_home", R"({"payload":{"id":"rogue"}})");
  ASSERT_EQ(fake.emitted().size(), 1u);
  EXPECT_EQ(fake.emitted()[0].target, "main");
}

// The page still gets a successful answer, though its region is dropped. The cursor at 10,10 lies
// inside that 100 by 100 region, yet the tick switches no window.
TEST_F(UnusableLock, HitRegionsDropUpdatesAndNeverCapture) {
  poison(host.state.hit_regions);
  EXPECT_TRUE(call("main", "update_hit_regions", R"({"regions":[[0,0,100,100]]})").ok);
  EXPECT_TRUE(host.state.hit_regions.get().empty());
  fake.set_cursor(10, 10);
  WatchLoop loop(host);
  loop.tick();
  EXPECT_TRUE(fake.ignore_switches().empty());
}

// The drag itself goes through, but its flag cannot be set, so a tick with the button down sees no
// crossing.
TEST_F(UnusableLock, CrossingReadsFalse) {
  poison(host.state.crossing);
  EXPECT_EQ(call("main", "cross_drag", R"({"dir":"right","payload":{"id":"mage"},"entryFracY":0.5})").body,
            "true");
  EXPECT_FALSE(host.state.crossing.get());
  WatchLoop loop(host);
  fake.set_buttons_down(true);
  loop.tick();
  EXPECT_TRUE(fake.ignore_switches().empty());
}

TEST_F(UnusableLock, HideAcceleratorSkipsTakingAndStoring) {
  poison(host.state.hide_accelerator);
  EXPECT_TRUE(register_hide_hotkey(host, "Ctrl+K"));
  EXPECT_EQ(host.state.hide_accelerator.get(), std::nullopt);
  // Nothing was stored, so the next call cannot unregister the old one.
  EXPECT_TRUE(register_hide_hotkey(host, "Ctrl+L"));
  EXPECT_TRUE(fake.unregistered_shortcuts().empty());
  EXPECT_EQ(fake.registered_shortcuts().size(), 2u);
}

}  // namespace
}  // namespace brindlow::testing
