// The hint's placement, the game's window and the overlay watcher's ticks over a simulated
// desktop.
#include <gtest/gtest.h>

#include <cmath>

#include "app_parts.hpp"
#include "fake_desktop.hpp"
#include "overlay/game_watch.hpp"
#include "overlay/overlay_placement.hpp"
#include "overlay/overlay_state.hpp"

namespace vnk::app {
namespace {

using namespace std::chrono_literals;
using platform::Rect;

// Monitors are given by their edges, the hint by left, top, width and height. The base size of 400
// by 64 and the margin of 24 are multiplied by the scale: at 150 % the left edge is 4480 - 600 -
// 36 = 3844. A narrow monitor limits the width to its own less one margin, 300 - 24 = 276, which
// puts the left edge at 0. An empty monitor still gives a hint of 1 by 1, and a scale that is NaN
// or negative counts as 1.
TEST(HintPlacement, TopRightOfTheMonitorByItsScale) {
  struct Case {
    const char* name;
    Rect monitor;
    double scale;
    HintGeometry expected;
  } cases[] = {
      {"100 %", {0, 0, 1920, 1080}, 1.0, {1496, 24, 400, 64}},
      {"150 % on the second monitor", {1920, 0, 4480, 1440}, 1.5, {3844, 36, 600, 96}},
      {"narrow monitor: one margin off", {0, 0, 300, 1080}, 1.0, {0, 24, 276, 64}},
      {"short monitor", {0, 0, 1920, 50}, 1.0, {1496, 24, 400, 26}},
      {"empty monitor", {10, 10, 10, 10}, 1.0, {-15, 34, 1, 1}},
      {"125 % rounds half away from zero", {0, 0, 2560, 1440}, 1.25, {2030, 30, 500, 80}},
      {"scale not usable", {0, 0, 1920, 1080}, std::nan(""), {1496, 24, 400, 64}},
      {"negative scale", {0, 0, 1920, 1080}, -2.0, {1496, 24, 400, 64}},
  };
  for (const Case& c : cases) EXPECT_EQ(hint_geometry(c.monitor, c.scale), c.expected) << c.name;
}

// The monitors are listed by position and size but looked up by edges, so the last one matches
// with 4480 + 1280 = 5760 as its right edge. The third argument is the answer when no monitor has
// that exact rectangle or the first match has a scale of 0.
TEST(HintPlacement, ScaleOfTheMatchingMonitor) {
  const std::vector<shell::Monitor> monitors = {
      {0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 0.0}, {1920, 0, 2560, 1440, 1.5}, {4480, 0, 1280, 1024, 2.0}};
  EXPECT_EQ(monitor_scale({4480, 0, 5760, 1024}, monitors, 9.0), 2.0);
  EXPECT_EQ(monitor_scale({1920, 0, 4480, 1440}, monitors, 9.0), 9.0);  // the first match has no usable scale
  EXPECT_EQ(monitor_scale({0, 0, 1000, 1000}, monitors, 9.0), 9.0);
}

TEST(GameWindow, NormalBeatsMinimisedThenAreaThenFirstMet) {
  platform::FakeDesktop d;
  const std::vector<std::uint32_t> pids = {40, 41};
  EXPECT_EQ(find_game_window(d, pids), std::nullopt);
  d.windows = {
      {.handle = 1, .pid = 40, .visible = true, .rect = Rect{-32000, -32000, -31840, -31972}},  // minimised
      {.handle = 2, .pid = 40, .visible = false, .rect = Rect{0, 0, 3000, 3000}},
      {.handle = 3, .pid = 40, .visible = true, .owner = 9, .rect = Rect{0, 0, 3000, 3000}},
      {.handle = 4, .pid = 50, .visible = true, .rect = Rect{0, 0, 3000, 3000}},
      {.handle = 5, .pid = 41, .visible = true},  // no rectangle
  };
  // Window 2 is not visible, 3 has an owner, 4 belongs to a process not asked for and 5 has no
  // rectangle.
  EXPECT_EQ(find_game_window(d, pids), 1u);  // only the minimised one qualifies
  d.windows.push_back({.handle = 6, .pid = 41, .visible = true, .rect = Rect{0, 0, 800, 600}});
  d.windows.push_back({.handle = 7, .pid = 40, .visible = true, .rect = Rect{0, 0, 1920, 1080}});
  d.windows.push_back({.handle = 8, .pid = 40, .visible = true, .rect = Rect{100, 100, 2020, 1180}});
  // Window 1 stands first in the list but loses to any candidate that is not minimised. 7 and 8
  // both measure 1920 by 1080, so the order of the list decides between them.
  EXPECT_EQ(find_game_window(d, pids), 7u);  // larger than 6, met before its equal 8
  EXPECT_EQ(find_game_window(d, {}), std::nullopt);
}

// Calls the watcher's tick by hand, so a test counts ticks instead of waiting. The app holds a
// pointer to the desktop and a callback that writes to `ended`; both are declared before it, so
// they exist when its services are built and outlive it.
struct WatchHarness : fixtures::AppParts {
  static constexpr std::uint32_t kOwn = 7;
  static constexpr platform::WindowHandle kPanel = 100, kGame = 200, kOther = 300;
  platform::FakeDesktop desktop;
  platform::FakeTimers& timers = fake.timers;
  std::vector<int> ended;
  App app{state, shell, [this] {
            Services s{&platform::system_command_starter(), &machine};
            s.desktop = &desktop;
            s.end_process = [this](int code) { ended.push_back(code); };
            return s;
          }()};
  OverlayWatch watch;

  // The overlay state is shared beyond one harness, so it is reset here and again in the
  // destructor. With threads_started false a tick returns false.
  WatchHarness() {
    *lock_overlay_state() = OverlayState{};
    lock_overlay_state()->threads_started = true;
    fake.processes.entries = {{50, "FC27.exe"}};
    desktop.windows = {{.handle = kGame, .pid = 50, .visible = true, .rect = Rect{0, 0, 1920, 1080}},
                       {.handle = kPanel, .pid = kOwn, .visible = true, .rect = Rect{0, 0, 1920, 1080}},
                       {.handle = kOther, .pid = 60, .visible = true, .rect = Rect{0, 0, 500, 500}}};
    desktop.foreground_window = kGame;
  }
  ~WatchHarness() { *lock_overlay_state() = OverlayState{}; }
  bool tick() { return overlay_watch_tick(watch, app, kOwn); }
  // The named lock is held until the function returns, so all the fields change together. A tick
  // must not be called while it is held.
  void open_panel() {
    auto s = lock_overlay_state();
    s->live = s->armed = s->shown = true;
    s->mode = OverlayMode::Panel;
    s->panel_window = kPanel;
  }
  OverlayMode mode() { return lock_overlay_state()->mode; }
};

TEST(OverlayWatch, FindsTheGameAndFollowsTheForeground) {
  WatchHarness h;
  ASSERT_TRUE(h.tick());
  EXPECT_TRUE(lock_overlay_state()->game_running);
  EXPECT_TRUE(lock_overlay_state()->foreground);
  h.desktop.foreground_window = WatchHarness::kOther;
  h.tick();
  EXPECT_FALSE(lock_overlay_state()->foreground);
  // Without a panel the next search is 3 s away: the game's exit is seen at the 13th tick.
  h.fake.processes.entries.clear();
  // Ticks 3 to 12. The first tick searched, and the next search comes 12 ticks after it.
  for (int i = 0; i < 10; ++i) h.tick();
  EXPECT_TRUE(lock_overlay_state()->game_running);
  h.tick();
  EXPECT_FALSE(lock_overlay_state()->game_running);
  EXPECT_TRUE(lock_overlay_state()->foreground);  // no game known

  lock_overlay_state()->threads_started = false;
  EXPECT_FALSE(h.tick());
}

TEST(OverlayWatch, GameGoneResetsTheOverlay) {
  WatchHarness h;
  h.tick();
  h.open_panel();
  h.fake.processes.entries.clear();
  for (int i = 0; i < 4; ++i) h.tick();  // with a panel the game is looked for every second
  // The lock is declared after the harness and so released before it, which matters because the
  // harness's destructor takes the same state again.
  auto s = lock_overlay_state();
  EXPECT_FALSE(s->game_running);
  EXPECT_FALSE(s->live);
  EXPECT_FALSE(s->armed);
  EXPECT_EQ(s->mode, OverlayMode::Hidden);
}

TEST(OverlayWatch, LostFocusClosesAtTheThirdTickOnceThePanelHadIt) {
  WatchHarness h;
  h.tick();
  h.open_panel();
  // The game keeps the foreground before the panel ever had it: the panel stays.
  for (int i = 0; i < 5; ++i) h.tick();
  EXPECT_EQ(h.mode(), OverlayMode::Panel);
  // Another program in front before the panel had the focus counts.
  h.desktop.foreground_window = WatchHarness::kOther;
  // Two ticks without the focus, one short of the three that close the panel.
  h.tick();
  h.tick();
  EXPECT_EQ(h.mode(), OverlayMode::Panel);
  h.desktop.foreground_window = WatchHarness::kPanel;
  h.tick();  // the panel has the focus: the count restarts
  h.desktop.foreground_window = WatchHarness::kGame;
  h.tick();
  h.tick();
  EXPECT_EQ(h.mode(), OverlayMode::Panel);
  h.tick();
  EXPECT_EQ(h.mode(), OverlayMode::Hidden);
}

TEST(OverlayWatch, StuckPanelHiddenFromTheSecondTickAndTheProgramEndsAtThe24th) {
  WatchHarness h;
  h.tick();
  lock_overlay_state()->panel_window = WatchHarness::kPanel;  // visible while the mode is hidden
  h.tick();
  EXPECT_TRUE(h.desktop.hidden.empty());
  h.tick();
  EXPECT_EQ(h.desktop.hidden.size(), 1u);
  // The fake desktop records a hide request but leaves the window visible, so the count goes on.
  // Ticks 2 to 23 of the stuck panel each ask once, which makes 22 requests.
  for (int i = 0; i < 21; ++i) h.tick();
  EXPECT_EQ(h.desktop.hidden.size(), 22u);
  EXPECT_TRUE(h.shell.exit_codes.empty());
  testing::internal::CaptureStderr();
  h.tick();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kStuckPanelText) + "\n");
  EXPECT_EQ(h.shell.exit_codes, std::vector<int>{1});
  // The orderly exit was asked for at the 24th tick. If the process is still there 2 s later it is
  // ended outright with the same code, and not a millisecond sooner.
  h.timers.advance(1999ms);
  EXPECT_TRUE(h.ended.empty());
  h.timers.advance(1ms);
  EXPECT_EQ(h.ended, std::vector<int>{1});

  // A panel that hides again restarts the count.
  h.desktop.windows[1].visible = false;
  h.tick();
  EXPECT_EQ(h.watch.stuck_ticks, 0);
}

}  // namespace
}  // namespace vnk::app
