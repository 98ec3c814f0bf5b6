/*
 * Checks overlay_transition, which changes an OverlayState in place for one event and returns the
 * effects the caller must carry out. Most cases are rows of a table: flags before, event, flags
 * after, generations that moved, whether `applied_mode` was reset, and the effects. state_of fills
 * the remaining fields with marker values, so an unexpected change to a compared field is noticed,
 * and EveryRow runs each row on a fresh state. Two further tests cover what the table cannot
 * express: a chain of window destructions on one state, and the wrap of a generation counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/overlay_transitions.hpp"

namespace vnk::app {
namespace {

using Kind = OverlayEvent::Kind;
using M = OverlayMode;

// The flags a row sets up and checks; every generation starts at 5 and `applied_mode` at hint.
struct Flags {
  // The defaults describe an enabled overlay in the foreground with nothing going on. A row names
  // just what differs, also in `after`: a flag left out there means its default, not "unchanged",
  // so a flag that stays set must be written again.
  bool enabled = true, live = false, shown = false, armed = false, notice = false, game = false, fg = true;
  M mode = M::Hidden;
};

// How far each generation must have moved from kGen; 0 means the event must leave it alone.
struct Gens {
  int mode = 0, live = 0, notice = 0;
};

struct Row {
  std::string name;
  Flags before;
  OverlayEvent event;
  Flags after;
  Gens bumped{};
  // True expects `applied_mode` to become kAppliedModeNone; false expects the Hint value from
  // state_of to be still there.
  bool applied_reset = false;
  OverlayEffects fx{};
};

// Not zero, so that kGen - 1 and kGen + 1 both serve as stale generations without wrapping.
constexpr std::uint64_t kGen = 5;

// Builds the state before the event. The three generations are equal, so a row's timer event with
// kGen is current for whichever timer it names.
OverlayState state_of(const Flags& f) {
  OverlayState s;
  s.enabled = f.enabled, s.live = f.live, s.shown = f.shown, s.armed = f.armed, s.notice = f.notice;
  s.game_running = f.game, s.foreground = f.fg, s.mode = f.mode;
  s.mode_gen = s.live_gen = s.notice_gen = kGen;
  // A real mode rather than kAppliedModeNone, so a reset can be told from no change.
  s.applied_mode = static_cast<std::uint8_t>(M::Hint);
  // These three are set so that clearing them is visible. The thread id 9 comes back as
  // `quit_thread` in the row for the destroyed main window.
  s.hint_closing = true;
  s.panel_window = 77;
  s.hotkey_thread = 9;
  return s;
}

// Adds the timer an event must start. Its generation is kGen + 1 because the event first raises
// the counter that belongs to the timer, 5 to 6, and the timer carries the new value. A later rise
// of that counter makes the timer stale when it fires.
OverlayEffects timer(OverlayEffects fx, OverlayTimer t) {
  fx.timer = t;
  fx.timer_gen = kGen + 1;
  return fx;
}

// No effects does not mean no change: a career going live with the overlay off still sets `live`
// and raises live_gen.
const OverlayEffects kNothing{};
const OverlayEffects kWake{.wake = true};
const OverlayEffects kWakeRefresh{.wake = true, .refresh = true};
// A hot key press asks for `reregister` where the other changes ask for `wake`.
const OverlayEffects kToggle{.reregister = true, .refresh = true};

// Live and armed with the hint showing: the usual state a few seconds into a live career.
const Flags kLiveHint{.live = true, .shown = true, .armed = true, .game = true, .mode = M::Hint};
const Flags kLivePanel{.live = true, .shown = true, .armed = true, .game = true, .mode = M::Panel};
// The hint as a key press raises it while a game runs without a live career: armed and noticed,
// but neither live nor shown.
const Flags kNoticeHint{.armed = true, .notice = true, .game = true, .mode = M::Hint};

// Fields are positional: name, before, event, after, bumped generations, applied_reset, effects.
// As an example, "setting off with the panel shown" starts from kLivePanel, loses `enabled`,
// `shown` and `armed`, falls back to hidden, and raises mode_gen and live_gen from 5 to 6, so hint
// and live-end timers already running no longer match.
std::vector<Row> rows() {
  // The timer rows show that a generation must match exactly: 4 is stale for the hint, and 6 is
  // just as stale for the notice. A match is not enough either. The hint timer does nothing over
  // the panel, the notice timer nothing once a career is live, and the live-end timer nothing
  // after the career came back.
  return {
      {"setting on, live, not armed, not shown", {.enabled = false, .live = true}, {Kind::SettingOn},
       {.live = true, .shown = true, .armed = true, .mode = M::Hint}, {.mode = 1}, false,
       timer({.wake = true, .refresh = true}, OverlayTimer::Hint)},
      {"setting on, live, not armed, shown", {.enabled = false, .live = true, .shown = true}, {Kind::SettingOn},
       {.live = true, .shown = true, .armed = true}, {}, false, kWakeRefresh},
      {"setting on, not live", {.enabled = false}, {Kind::SettingOn}, {}, {}, false, kWake},
      {"setting on, already armed", {.enabled = false, .live = true, .shown = true, .armed = true}, {Kind::SettingOn},
       {.live = true, .shown = true, .armed = true}, {}, false, kWake},
      {"setting off with the panel shown", kLivePanel, {Kind::SettingOff},
       {.enabled = false, .live = true, .game = true}, {.mode = 1, .live = 1}, false, kWakeRefresh},
      {"setting off keeps the notice", kNoticeHint, {Kind::SettingOff},
       {.enabled = false, .notice = true, .game = true}, {.mode = 1, .live = 1}, false, kWakeRefresh},

      {"career live drops a notice, then shows the hint", kNoticeHint, {Kind::CareerLive},
       {.live = true, .shown = true, .armed = true, .game = true, .mode = M::Hint}, {.mode = 1, .live = 1, .notice = 1},
       true, timer(kWakeRefresh, OverlayTimer::Hint)},
      {"career live, enabled, not shown", {.game = true}, {Kind::CareerLive},
       {.live = true, .shown = true, .armed = true, .game = true, .mode = M::Hint}, {.mode = 1, .live = 1}, false,
       timer(kWakeRefresh, OverlayTimer::Hint)},
      {"career live, shown, armed before", kLivePanel, {Kind::CareerLive}, kLivePanel, {.live = 1}, false, kNothing},
      {"career live, shown, not armed before", {.shown = true}, {Kind::CareerLive},
       {.live = true, .shown = true, .armed = true}, {.live = 1}, false, kWakeRefresh},
      {"career live, not enabled", {.enabled = false}, {Kind::CareerLive}, {.enabled = false, .live = true},
       {.live = 1}, false, kNothing},
      {"career live, not enabled, notice dropped", {.enabled = false, .armed = true, .notice = true, .mode = M::Hint},
       {Kind::CareerLive}, {.enabled = false, .live = true}, {.live = 1, .notice = 1}, true, kNothing},
      {"career not live while armed", kLiveHint, {Kind::CareerNotLive},
       {.shown = true, .armed = true, .game = true, .mode = M::Hint}, {.live = 1}, false,
       timer({}, OverlayTimer::LiveEnd)},
      {"career not live while only shown", {.live = true, .shown = true}, {Kind::CareerNotLive}, {.shown = true},
       {.live = 1}, false, timer({}, OverlayTimer::LiveEnd)},
      {"career not live, neither armed nor shown", {.live = true}, {Kind::CareerNotLive}, {}, {}, false, kNothing},

      {"hot key, overlay off", {.enabled = false, .live = true, .armed = true}, {Kind::HotKey},
       {.enabled = false, .live = true, .armed = true}, {}, false, kNothing},
      {"hot key, live, not armed", {.live = true, .game = true}, {Kind::HotKey}, {.live = true, .game = true}, {},
       false, kNothing},
      {"hot key, not live, no game, not armed", {}, {Kind::HotKey}, {}, {}, false, kNothing},
      {"hot key opens the panel over the hint", kLiveHint, {Kind::HotKey}, kLivePanel, {.mode = 1}, false, kToggle},
      {"hot key closes the panel", kLivePanel,
       {Kind::HotKey}, {.live = true, .shown = true, .armed = true, .game = true}, {.mode = 1}, false, kToggle},
      {"hot key, not live, game running", {.game = true}, {Kind::HotKey}, kNoticeHint, {.notice = 1}, true,
       timer(kToggle, OverlayTimer::Notice)},
      {"hot key, not live, armed by a notice", kNoticeHint, {Kind::HotKey}, kNoticeHint, {.notice = 1}, true,
       timer(kToggle, OverlayTimer::Notice)},

      {"close the panel", kLivePanel, {Kind::Close}, {.live = true, .shown = true, .armed = true, .game = true},
       {.mode = 1}, true, kWakeRefresh},
      {"close leaves the hint", kLiveHint, {Kind::Close}, kLiveHint, {}, true, kWakeRefresh},
      {"panel lost the foreground", kLivePanel, {Kind::Close}, {.live = true, .shown = true, .armed = true, .game = true},
       {.mode = 1}, true, kWakeRefresh},
      {"game gone", kLivePanel, {Kind::GameGone}, {}, {.mode = 1, .live = 1, .notice = 1}, true, kWakeRefresh},
      {"game gone, none was running", {.live = true}, {Kind::GameGone}, {.live = true}, {}, false, kNothing},
      {"game found", {}, {Kind::GameFound}, {.game = true}, {}, false, kWake},
      {"game found again", {.game = true}, {Kind::GameFound}, {.game = true}, {}, false, kNothing},
      {"foreground lost", {.game = true}, {Kind::Foreground, false}, {.game = true, .fg = false}, {}, false, kWake},
      {"foreground unchanged", {.game = true}, {Kind::Foreground, true}, {.game = true}, {}, false, kNothing},

      {"hint destroyed while wanted", kLiveHint, {Kind::HintDestroyed}, kLiveHint, {}, true, {.refresh = true}},
      {"hint destroyed while disarmed", {}, {Kind::HintDestroyed}, {}, {}, true, kNothing},
      {"panel destroyed", kLivePanel, {Kind::PanelDestroyed},
       {.live = true, .shown = true, .armed = true, .game = true}, {.mode = 1}, true, kWakeRefresh},
      {"main window destroyed", kLivePanel, {Kind::MainDestroyed}, {.enabled = false, .live = true, .game = true},
       {.mode = 1, .live = 1}, false, {.quit_thread = 9, .destroy_windows = true}},

      {"hint timer hides the hint", kLiveHint, {.kind = Kind::TimerFired, .timer = OverlayTimer::Hint, .gen = kGen},
       {.live = true, .shown = true, .armed = true, .game = true}, {}, false, {.refresh = true}},
      {"stale hint timer", kLiveHint, {.kind = Kind::TimerFired, .timer = OverlayTimer::Hint, .gen = kGen - 1},
       kLiveHint, {}, false, kNothing},
      {"hint timer over the panel", kLivePanel, {.kind = Kind::TimerFired, .timer = OverlayTimer::Hint, .gen = kGen},
       kLivePanel, {}, false, kNothing},
      {"notice timer", kNoticeHint, {.kind = Kind::TimerFired, .timer = OverlayTimer::Notice, .gen = kGen},
       {.game = true}, {}, true, kWakeRefresh},
      {"notice timer after the career went live",
       {.live = true, .armed = true, .notice = true, .mode = M::Hint},
       {.kind = Kind::TimerFired, .timer = OverlayTimer::Notice, .gen = kGen},
       {.live = true, .armed = true, .notice = true, .mode = M::Hint}, {}, false, kNothing},
      {"stale notice timer", kNoticeHint, {.kind = Kind::TimerFired, .timer = OverlayTimer::Notice, .gen = kGen + 1},
       kNoticeHint, {}, false, kNothing},
      {"notice timer with the overlay off clears the notice",
       {.enabled = false, .notice = true, .game = true},
       {.kind = Kind::TimerFired, .timer = OverlayTimer::Notice, .gen = kGen}, {.enabled = false, .game = true}, {},
       true, kWakeRefresh},
      {"live-end timer", {.shown = true, .armed = true, .game = true, .mode = M::Panel},
       {.kind = Kind::TimerFired, .timer = OverlayTimer::LiveEnd, .gen = kGen}, {.game = true}, {.mode = 1}, false,
       kWakeRefresh},
      {"live-end timer after the career came back", kLiveHint,
       {.kind = Kind::TimerFired, .timer = OverlayTimer::LiveEnd, .gen = kGen}, kLiveHint, {}, false, kNothing},
      {"stale live-end timer", {.shown = true, .armed = true},
       {.kind = Kind::TimerFired, .timer = OverlayTimer::LiveEnd, .gen = kGen - 1}, {.shown = true, .armed = true}, {},
       false, kNothing},
  };
}

TEST(OverlayTransitions, EveryRow) {
  for (const Row& r : rows()) {
    // Each row runs in the same loop body, so the name is what tells which one failed. EXPECT lets
    // the remaining rows run.
    SCOPED_TRACE(r.name);
    OverlayState s = state_of(r.before);
    // `s` now holds the new state; `fx` is the part that the caller would act on.
    OverlayEffects fx = overlay_transition(s, r.event);
    const Flags& a = r.after;
    EXPECT_EQ(s.enabled, a.enabled);
    EXPECT_EQ(s.live, a.live);
    EXPECT_EQ(s.shown, a.shown);
    EXPECT_EQ(s.armed, a.armed);
    EXPECT_EQ(s.notice, a.notice);
    EXPECT_EQ(s.game_running, a.game);
    EXPECT_EQ(s.foreground, a.fg);
    EXPECT_EQ(s.mode, a.mode);
    EXPECT_EQ(s.mode_gen, kGen + r.bumped.mode);
    EXPECT_EQ(s.live_gen, kGen + r.bumped.live);
    EXPECT_EQ(s.notice_gen, kGen + r.bumped.notice);
    // `applied_mode` is stored as a byte, so that it can also hold the "none" value beside the
    // modes.
    EXPECT_EQ(s.applied_mode, r.applied_reset ? kAppliedModeNone : static_cast<std::uint8_t>(M::Hint));
    EXPECT_EQ(fx, r.fx);
  }
}

// One state goes through the whole chain, so the order of the events matters. The markers from
// state_of make each check meaningful: the window record was 77 and hint_closing was true before
// the events that clear them.
TEST(OverlayTransitions, WindowRecordsAndThreads) {
  OverlayState s = state_of(kLivePanel);
  overlay_transition(s, {Kind::PanelDestroyed});
  EXPECT_FALSE(s.panel_window);
  overlay_transition(s, {Kind::HintDestroyed});
  EXPECT_FALSE(s.hint_closing);
  // Set by hand, because state_of leaves this flag at its default.
  s.threads_started = true;
  overlay_transition(s, {Kind::MainDestroyed});
  EXPECT_FALSE(s.threads_started);
  EXPECT_FALSE(s.hotkey_thread);
  // Torn down once: a second destruction has no thread left to end.
  EXPECT_FALSE(overlay_transition(s, {Kind::MainDestroyed}).quit_thread);
  // The overlay stays off for good: neither a live career nor a key press shows anything.
  EXPECT_EQ(overlay_transition(s, {Kind::CareerLive}), OverlayEffects{});
  // The career event above has made the state live, but the overlay is no longer enabled, so the
  // key press returns no effects and the mode stays hidden.
  EXPECT_EQ(overlay_transition(s, {Kind::HotKey}), OverlayEffects{});
  EXPECT_EQ(s.mode, M::Hidden);
}

TEST(OverlayTransitions, KeysAndGenerationsWrap) {
  // A default state, without the markers: nothing has been shown yet.
  OverlayState s;
  // New keys change no mode and start no timer; the wake is the one effect asked for.
  EXPECT_EQ(overlay_transition(s, {.kind = Kind::SetKeys, .key = OverlayKey::Off, .pad = PadCombo::L3R3}), kWake);
  EXPECT_EQ(s.key, OverlayKey::Off);
  EXPECT_EQ(s.pad_combo, PadCombo::L3R3);
  // Showing the hint raises the counter by one, and unsigned arithmetic takes UINT64_MAX + 1 to 0.
  // The timer must carry that same 0, or it would count as stale when it fires.
  s.mode_gen = UINT64_MAX;
  s.live = true;
  OverlayEffects fx = overlay_transition(s, {Kind::CareerLive});
  EXPECT_EQ(s.mode_gen, 0u);
  EXPECT_EQ(fx.timer_gen, 0u);
}

}  // namespace
}  // namespace vnk::app
