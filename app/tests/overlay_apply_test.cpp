// The overlay windows over a recording shell and a simulated desktop: what is built, where it
// goes, what the pages hear, and how destroyed windows come back.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_parts.hpp"
#include "program/background.hpp"
#include "fake_desktop.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay/overlay_state.hpp"
#include "overlay/overlay_windows.hpp"

namespace vnk::app {
namespace {

using platform::Rect;

// Feeds career events, hotkeys and window events to the overlay code and compares what the
// recording shell was told, line by line and in order. The desktop and process fakes say where the
// game is; the code under test picks the monitor, builds or hides the two windows and sends them
// their mode. What it remembers between calls lives in a state reached through lock_overlay_state,
// outside the harness, so the harness resets it when it is built and again when it goes. A test
// sets its monitors, scales and refusals before it calls live(), since that call already builds
// and places the hint.
struct ApplyHarness : fixtures::AppParts {
  // Made-up handles: the game's window, and one standing for another program that may be in front.
  static constexpr platform::WindowHandle kGame = 200, kOther = 300;
  platform::FakeDesktop desktop;
  platform::FakeTimers& timers = fake.timers;
  // Services gets its desktop inside a lambda that runs at once, so that App receives it complete.
  // The desktop, state and shell are members or base parts set up earlier, and app must stay
  // declared after desktop.
  App app{state, shell, [this] {
            Services s{&platform::system_command_starter(), &machine};
            s.desktop = &desktop;
            return s;
          }()};
  ApplyHarness() {
    *lock_overlay_state() = OverlayState{};
    // With native windows the shell can place and show them natively; a case below turns this off
    // to follow the other path.
    shell.native_windows = true;
    desktop.monitors = {{Rect{0, 0, 1920, 1080}, true}};
  }
  ~ApplyHarness() { *lock_overlay_state() = OverlayState{}; }

  // The event that makes the hint wanted; in these tests it is the first call that builds a
  // window.
  void live() { on_career_live_changed(app, R"({"date":"2026-08-01","live":true})"); }
  // The process entry and the window share pid 50, which ties the window's place to the game.
  // Calling it again replaces both lists.
  void game_on(Rect r) {
    fake.processes.entries = {{50, "FC27.exe"}};
    desktop.windows = {{.handle = kGame, .pid = 50, .visible = true, .rect = r}};
  }
  // Gives the events of one window as "name payload" in the order sent. Nothing is cleared, so
  // sizes and back() cover everything since the harness was built.
  std::vector<std::string> events_to(const std::string& window) {
    std::vector<std::string> out;
    for (auto& e : shell.events)
      if (e.window == window) out.push_back(e.name + " " + e.payload);
    return out;
  }
  // Copies the log from entry n on; n must not exceed the log's present size, so take it from
  // size() beforehand.
  std::vector<std::string> log_since(std::size_t n) { return {shell.log.begin() + long(n), shell.log.end()}; }
};

TEST(ApplyOverlay, HintIsBuiltClickThroughAndShownTopRightWithoutFocusOnce) {
  ApplyHarness h;
  h.live();
  const shell::WindowSpec& spec = h.shell.specs.at("overlay");
  EXPECT_EQ(spec.url, "overlay.html");
  EXPECT_EQ(spec.title, "Vantora Overlay");
  EXPECT_FALSE(spec.visible || spec.decorations || spec.shadow || spec.resizable || spec.focus);
  EXPECT_TRUE(spec.always_on_top && spec.skip_taskbar && spec.transparent);
  // The right edge less the width and a margin of 24: 1920 - 400 - 24 = 1496.
  EXPECT_EQ(spec.place, (shell::WindowGeometry{1496, 24, 400, 64}));  // it opens where it is shown
  // The whole log in order: click-through and tool styles are set before the window is shown, and
  // it is placed both before and after showing.
  EXPECT_EQ(h.shell.log, (std::vector<std::string>{"create overlay", "click-through overlay", "tool overlay",
                                                   "topmost overlay 1496,24 400x64", "show-inactive overlay",
                                                   "topmost overlay 1496,24 400x64"}));
  EXPECT_EQ(h.events_to("overlay"),
            std::vector<std::string>{R"(overlay-mode {"keys":"Phím ~","mode":"hint","notice":false})"});

  // A second refresh of the same mode does nothing and sends nothing.
  refresh_overlay(h.app);
  // The log still has the six lines of the first build, and the page has had its single mode
  // event.
  EXPECT_EQ(h.shell.log.size(), 6u);
  EXPECT_EQ(h.events_to("overlay").size(), 1u);
}

TEST(ApplyOverlay, HintGoesToTheGamesMonitorByItsScale) {
  // One arrangement of monitors and scales with the placement it must give. Size and margin both
  // grow with the scale: at 1.5 the hint is 600x96 with a margin of 36, so on a monitor ending at
  // 4480 its left edge is 4480 - 600 - 36 = 3844. At 2.0 on 1920 it is 1920 - 800 - 48 = 1072,
  // although the window had opened at 1496 as if the scale were 1.
  struct Case {
    const char* name;
    std::optional<Rect> game;
    std::vector<platform::FakeDesktop::Monitor> desktop;
    std::optional<std::vector<shell::Monitor>> shell_monitors;
    std::optional<shell::Monitor> own_monitor;
    double own_scale;
    bool native;
    std::vector<std::string> placed;
    shell::WindowGeometry opened;  // where it opens: the scale of a window not yet built is unknown
  } cases[] = {
      {"150 % on the second monitor", Rect{2000, 100, 4000, 1300},
       {{Rect{0, 0, 1920, 1080}, true}, {Rect{1920, 0, 4480, 1440}, false}},
       std::vector<shell::Monitor>{{0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 1.5}}, std::nullopt, 1.0, true,
       {"topmost overlay 3844,36 600x96", "show-inactive overlay", "topmost overlay 3844,36 600x96"},
       {3844, 36, 600, 96}},
      {"no game: the primary monitor, its scale unknown to the shell: the window's", std::nullopt,
       {{Rect{0, 0, 1920, 1080}, true}}, std::vector<shell::Monitor>{}, std::nullopt, 2.0, true,
       {"topmost overlay 1072,48 800x128", "show-inactive overlay", "topmost overlay 1072,48 800x128"},
       {1496, 24, 400, 64}},
      {"no monitor information: the window's own monitor", std::nullopt, {}, std::nullopt,
       shell::Monitor{0, 0, 2560, 1440, 1.0}, 1.0, true,
       {"topmost overlay 2136,24 400x64", "show-inactive overlay", "topmost overlay 2136,24 400x64"},
       {2136, 24, 400, 64}},
      {"no monitor at all: 1920×1080 at the window's scale", std::nullopt, {}, std::nullopt, std::nullopt, 1.0, true,
       {"topmost overlay 1496,24 400x64", "show-inactive overlay", "topmost overlay 1496,24 400x64"},
       {1496, 24, 400, 64}},
      {"no native window: placed, not shown", std::nullopt, {{Rect{0, 0, 1920, 1080}, true}},
       std::vector<shell::Monitor>{{0, 0, 1920, 1080, 1.0}}, std::nullopt, 1.0, false,
       {"position overlay 1496,24", "psize overlay 400x64"}, {1496, 24, 400, 64}},
  };
  for (const Case& c : cases) {
    ApplyHarness h;
    if (c.game) h.game_on(*c.game);
    h.desktop.monitors = c.desktop;
    h.shell.monitor_list = c.shell_monitors;
    h.shell.monitor = c.own_monitor;
    h.shell.scale = c.own_scale;
    h.shell.native_windows = c.native;
    // Everything above must be set by now, as this call builds, places and shows the hint.
    h.live();
    std::vector<std::string> placed;
    // Keeps the placing and showing lines and drops those for building and styling, which do not
    // vary with the monitor.
    for (auto& line : h.shell.log)
      if (line.starts_with("topmost") || line.starts_with("show") || line.starts_with("position") ||
          line.starts_with("psize"))
        placed.push_back(line);
    EXPECT_EQ(placed, c.placed) << c.name;
    EXPECT_EQ(h.shell.specs.at("overlay").place, c.opened) << c.name;
    // Without a native window the hint is built and positioned but stays hidden.
    EXPECT_EQ(h.shell.window_visible("overlay"), c.native) << c.name;
  }
}

TEST(ApplyOverlay, PanelCoversTheGamesMonitorAndTheGameGetsTheFocusBack) {
  ApplyHarness h;
  h.game_on(Rect{0, 0, 1920, 1080});
  h.live();
  // Marks the end of the hint's own lines, so the next comparison holds just what the hotkey
  // caused.
  const std::size_t before = h.shell.log.size();
  on_overlay_hotkey(h.app);
  const shell::WindowSpec& spec = h.shell.specs.at("overlay-app");
  EXPECT_EQ(spec.url, "index.html?embed=ingame&tab=career&theme=dark");
  EXPECT_EQ(spec.title, "Vantora – Thống kê Career Mode");
  EXPECT_FALSE(spec.visible || spec.decorations || spec.transparent || spec.resizable);
  EXPECT_TRUE(spec.focus && spec.always_on_top && spec.skip_taskbar);
  EXPECT_EQ(spec.place, (shell::WindowGeometry{0, 0, 1920, 1080}));
  // The hint is hidden before the panel is built, and the panel has its place before it is shown;
  // activation and focus come last.
  EXPECT_EQ(h.log_since(before),
            (std::vector<std::string>{"hide overlay", "create overlay-app", "topmost overlay-app 0,0 1920x1080",
                                      "show overlay-app", "activate overlay-app", "focus overlay-app"}));
  const std::uint64_t panel = h.shell.native.at("overlay-app");
  // The stored handle must be the panel's real one, since closing treats the panel being in front
  // differently from another program being there.
  EXPECT_EQ(lock_overlay_state()->panel_window, panel);
  EXPECT_EQ(h.events_to("overlay-app"), std::vector<std::string>{"ingame-shown {}"});
  EXPECT_EQ(h.events_to("overlay").back(), R"(overlay-mode {"keys":"Phím ~","mode":"panel","notice":false})");

  // Closed while it has the focus: hidden, kept, and the game is in front again.
  h.desktop.foreground_window = panel;
  // With the panel in front, closing activates the game's window, the one game_on supplied.
  overlay_close(h.app);
  EXPECT_FALSE(h.shell.window_visible("overlay-app"));
  EXPECT_TRUE(h.shell.window_exists("overlay-app"));
  EXPECT_EQ(h.desktop.activated, std::vector<platform::WindowHandle>{ApplyHarness::kGame});
  EXPECT_EQ(h.events_to("overlay").back(), R"(overlay-mode {"keys":"Phím ~","mode":"hidden","notice":false})");

  // Shown again (no second build) and closed while another program is in front: the
  // foreground stays there.
  on_overlay_hotkey(h.app);
  EXPECT_EQ(std::count(h.shell.log.begin(), h.shell.log.end(), "create overlay-app"), 1);
  // The kept panel is told again each time it is shown: one event from the build, one from this
  // hotkey.
  EXPECT_EQ(h.events_to("overlay-app").size(), 2u);
  h.desktop.foreground_window = ApplyHarness::kOther;
  // The same hotkey closes an open panel.
  on_overlay_hotkey(h.app);
  // The single activation is the one from the first close; this close added none, so the other
  // program keeps the foreground.
  EXPECT_EQ(h.desktop.activated.size(), 1u);
}

TEST(ApplyOverlay, SwitchedOffTearsDownAndTheDestroyedWindowsFeedBack) {
  ApplyHarness h;
  // For these windows a destroy request is only logged; they stay until the test erases them and
  // sends the Destroyed event by hand.
  h.shell.slow_destroy = {"overlay", "overlay-app"};
  h.live();
  on_overlay_hotkey(h.app);
  set_overlay_enabled(h.app, false);
  for (const char* line : {"hide overlay-app", "destroy overlay-app", "hide overlay", "destroy overlay"})
    EXPECT_NE(std::find(h.shell.log.begin(), h.shell.log.end(), line), h.shell.log.end()) << line;
  // Set from the destroy request until the Destroyed event, and it holds back both a second
  // request and a new hint.
  EXPECT_TRUE(lock_overlay_state()->hint_closing);

  // While the old hint awaits its destruction, a wanted overlay waits for it; a repeated
  // teardown asks for no second destruction.
  refresh_overlay(h.app);
  EXPECT_EQ(std::count(h.shell.log.begin(), h.shell.log.end(), "destroy overlay"), 1);
  set_overlay_enabled(h.app, true);
  // Still the first build: switching on again remembers the wish but does not build while the old
  // window is going.
  EXPECT_EQ(std::count(h.shell.log.begin(), h.shell.log.end(), "create overlay"), 1);

  // The windows go: the panel's event clears its handle, the hint's brings a new hint.
  h.shell.windows.erase("overlay-app");
  on_overlay_windows_event(h.app, {"overlay-app", shell::WindowEventKind::Destroyed});
  EXPECT_EQ(lock_overlay_state()->panel_window, std::nullopt);
  h.shell.windows.erase("overlay");
  on_overlay_windows_event(h.app, {"overlay", shell::WindowEventKind::Destroyed});
  EXPECT_FALSE(lock_overlay_state()->hint_closing);
  EXPECT_EQ(std::count(h.shell.log.begin(), h.shell.log.end(), "create overlay"), 2);
  // Two hints and one panel have been built by now, so building the panel did not raise this
  // number.
  EXPECT_EQ(lock_overlay_state()->window_gen, 2u);
  EXPECT_TRUE(h.shell.window_visible("overlay"));
  // Other events of these windows change nothing.
  on_overlay_windows_event(h.app, {"overlay", shell::WindowEventKind::Focused});
  EXPECT_EQ(lock_overlay_state()->window_gen, 2u);
}

TEST(ApplyOverlay, WindowsThatCannotBeBuilt) {
  {
    ApplyHarness h;  // no hint: nothing else happens and nothing is sent
    h.shell.refuse_windows = {"overlay"};
    h.live();
    EXPECT_TRUE(h.events_to("overlay").empty());
    // The refused attempt is logged and nothing follows it: no styles, no placement, no showing.
    EXPECT_EQ(h.shell.log, std::vector<std::string>{"create overlay"});
  }
  {
    ApplyHarness h;  // no panel: the mode still counts as applied
    h.shell.refuse_windows = {"overlay-app"};
    h.live();
    on_overlay_hotkey(h.app);
    // The hint's page still hears the panel mode, although no panel exists.
    EXPECT_EQ(h.events_to("overlay").back(), R"(overlay-mode {"keys":"Phím ~","mode":"panel","notice":false})");
    EXPECT_TRUE(h.events_to("overlay-app").empty());
    const std::size_t sent = h.events_to("overlay").size();
    refresh_overlay(h.app);
    // Since the mode counts as applied, a refresh does not send it again.
    EXPECT_EQ(h.events_to("overlay").size(), sent);
  }
}

}  // namespace
}  // namespace vnk::app
