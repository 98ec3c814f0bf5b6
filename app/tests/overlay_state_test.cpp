#include <gtest/gtest.h>

#include "program/app.hpp"
#include "app_parts.hpp"
#include "program/background.hpp"
#include "overlay/overlay_state.hpp"

namespace vnk::app {
namespace {

using namespace std::chrono_literals;

// The program's overlay over a recording shell, its timers on a clock the test moves.
struct OverlayHarness : fixtures::AppParts {
  platform::FakeTimers& timers = fake.timers;
  App app{state, shell, Services{&platform::system_command_starter(), &machine}};
  OverlayHarness() { *lock_overlay_state() = OverlayState{}; }
  ~OverlayHarness() { *lock_overlay_state() = OverlayState{}; }

  OverlayMode mode() { return lock_overlay_state()->mode; }
  void live(bool on) { on_career_live_changed(app, on ? R"({"date":"2026-08-01","live":true})" : R"({"live":false})"); }
};

TEST(OverlayTimers, HintHidesAfterEightSecondsUnlessAKeyCameFirst) {
  OverlayHarness h;
  h.live(true);
  EXPECT_EQ(h.mode(), OverlayMode::Hint);
  h.timers.advance(7999ms);
  EXPECT_EQ(h.mode(), OverlayMode::Hint);
  h.timers.advance(1ms);
  EXPECT_EQ(h.mode(), OverlayMode::Hidden);

  // Three presses: panel, hidden, panel; the hint shown by a new career is voided by a press.
  on_overlay_hotkey(h.app);
  on_overlay_hotkey(h.app);
  on_overlay_hotkey(h.app);
  EXPECT_EQ(h.mode(), OverlayMode::Panel);
  h.timers.advance(60s);
  EXPECT_EQ(h.mode(), OverlayMode::Panel);
}

TEST(OverlayTimers, LiveEndWaitsFifteenSecondsAndACareerBackInTimeKeepsTheOverlay) {
  OverlayHarness h;
  h.live(true);
  h.timers.advance(8s);
  h.live(false);
  h.timers.advance(10s);
  h.live(true);  // back within 15 s: the pending timer is late, and the hint is not shown again
  EXPECT_EQ(h.mode(), OverlayMode::Hidden);
  h.timers.advance(30s);
  EXPECT_TRUE(lock_overlay_state()->armed);

  h.live(false);
  h.timers.advance(15s);
  auto s = lock_overlay_state();
  EXPECT_FALSE(s->armed);
  EXPECT_FALSE(s->shown);
}

TEST(OverlayTimers, NoticeDroppedByALiveCareer) {
  OverlayHarness h;
  lock_overlay_state()->game_running = true;
  on_overlay_hotkey(h.app);
  EXPECT_TRUE(lock_overlay_state()->notice);
  h.timers.advance(5s);
  on_overlay_hotkey(h.app);  // a second press restarts the 10 s
  h.timers.advance(9s);
  EXPECT_TRUE(lock_overlay_state()->notice);
  h.live(true);
  {
    auto s = lock_overlay_state();
    EXPECT_FALSE(s->notice);
    EXPECT_EQ(s->mode, OverlayMode::Hint);
  }
  h.timers.advance(2s);  // the notice timer is late and does nothing to the live hint
  EXPECT_EQ(h.mode(), OverlayMode::Hint);
  h.timers.advance(6s);
  EXPECT_EQ(h.mode(), OverlayMode::Hidden);
  EXPECT_EQ(h.timers.pending(), 0u);
}

TEST(OverlayTimers, PayloadsWithoutABooleanLiveAreIgnored) {
  OverlayHarness h;
  for (const char* p : {"not json", "[true]", R"({"live":"true"})", R"({"date":"demo"})", R"({"live":1})"})
    on_career_live_changed(h.app, p);
  EXPECT_FALSE(lock_overlay_state()->live);
  on_career_live_changed(h.app, R"({"live":true,"date":"demo"})");
  EXPECT_TRUE(lock_overlay_state()->live);
}

TEST(OverlayTimers, MainWindowDestroyedTearsTheOverlayDown) {
  OverlayHarness h;
  h.shell.windows["overlay"] = {};
  h.shell.windows["overlay-app"] = {};
  h.live(true);
  h.shell.log.clear();  // the hint shown for the live career
  on_main_window_event(h.app, {"main", shell::WindowEventKind::Destroyed});
  EXPECT_EQ(h.shell.log,
            (std::vector<std::string>{"hide overlay", "destroy overlay", "hide overlay-app", "destroy overlay-app"}));
  h.timers.advance(8s);
  auto s = lock_overlay_state();
  EXPECT_FALSE(s->enabled);
  EXPECT_EQ(s->mode, OverlayMode::Hidden);
}

}  // namespace
}  // namespace vnk::app
