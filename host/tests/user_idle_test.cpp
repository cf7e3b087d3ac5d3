// The session's idle notice reaching the pages.
#include "host/user_idle.h"

#include "host/app.h"
#include "host/tests/host_fixture.h"

namespace brindlow::testing {
namespace {

using Emitted = FakePlatform::Emitted;

TEST(UserIdleWatch, TheProgramAsksForThePagesSleepDelayAndRunsWithoutOne) {
  // Both kinds of platform must run and exit normally. Without the notice no delay is recorded as
  // asked for, and a report from the platform reaches no page.
  for (const bool offered : {true, false}) {
    FakePlatform fake;
    fake.set_monitors({mon(0, 0)});
    fake.offer_user_idle(offered);
    std::vector<Emitted> heard;
    fake.set_script([&](FakePlatform& f) {
      f.report_user_idle(true);
      // Copied while the host is still running, right after the report; the checks wait until
      // run_host() has returned.
      heard = f.emitted("user-idle");
      f.request_exit(0);
    });
    EXPECT_EQ(run_host(fake, icon_only_assets()), 0) << offered;
    EXPECT_EQ(fake.user_idle_asked(),
              offered ? std::optional(std::chrono::milliseconds(22000)) : std::nullopt);
    // One event addressed to "*", not one for each window.
    const std::vector<Emitted> want =
        offered ? std::vector<Emitted>{{"*", "user-idle", R"({"idle":true})"}} : std::vector<Emitted>{};
    EXPECT_EQ(heard, want) << offered;
  }
}

class UserIdleTest : public HostTest {
 protected:
  void SetUp() override {
    // Two monitors give two pages, main and overlay-1, so an event sent once per window would show
    // up as a duplicate.
    layout({mon(0, 0), mon(1920, 0)});
    watch_user_idle(host);
  }
  std::string config(const std::string& label) { return call(label, "get_window_config").body; }
};

TEST_F(UserIdleTest, EveryPageHearsEachChangeOnce) {
  // Five reports make three events: a repeated state is swallowed, but the very first report is
  // sent even though it says the user is not idle, since no state is assumed beforehand.
  EXPECT_EQ(fake.user_idle_asked(), std::chrono::milliseconds(22000));
  fake.report_user_idle(false);
  fake.report_user_idle(false);
  fake.report_user_idle(true);
  fake.report_user_idle(true);
  fake.report_user_idle(false);
  EXPECT_EQ(fake.emitted("user-idle"), (std::vector<Emitted>{{"*", "user-idle", R"({"idle":false})"},
                                                             {"*", "user-idle", R"({"idle":true})"},
                                                             {"*", "user-idle", R"({"idle":false})"}}));
}

TEST_F(UserIdleTest, APageThatStartsLearnsWhereTheUserIs) {
  // The field is missing until the first report, so a page can tell "not known" from false. After
  // that the configuration carries the latest state, for pages that were not there to hear the
  // event.
  EXPECT_EQ(config("overlay-1").find("userIdle"), std::string::npos)
      << "nothing said yet: the cursor decides";
  fake.report_user_idle(true);
  EXPECT_NE(config("overlay-1").find(R"("userIdle":true)"), std::string::npos);
  fake.report_user_idle(false);
  EXPECT_NE(config("main").find(R"("userIdle":false)"), std::string::npos);
}

}  // namespace
}  // namespace brindlow::testing
