/*
 * Decides how the overlay answers each event, using no lock, window or thread itself: a handler
 * changes the state and returns the work to be done. No timer is cancelled; handlers raise a
 * generation counter instead, and timer_fired drops a timer whose number no longer matches.
 * mode_gen goes with the hint timer, notice_gen with the notice timer and live_gen with the delay
 * after a career stops being live.
 */
#include "overlay/overlay_transitions.hpp"

namespace vnk::app {
namespace {

using Kind = OverlayEvent::Kind;

OverlayEffects with_timer(OverlayEffects fx, OverlayTimer t, std::uint64_t gen) {
  fx.timer = t;
  fx.timer_gen = gen;
  return fx;
}

OverlayEffects setting_on(OverlayState& s) {
  s.enabled = true;
  OverlayEffects fx{.wake = true};
  if (!s.live || s.armed) return fx;
  s.armed = true;
  fx.refresh = true;
  // `shown` records that this live spell has had its hint, so arming again does not repeat it.
  if (s.shown) return fx;
  s.shown = true;
  s.mode = OverlayMode::Hint;
  // Raised before it is stored: with mode_gen at 4 the timer carries 5, and any earlier hint timer
  // is out of date.
  return with_timer(fx, OverlayTimer::Hint, ++s.mode_gen);
}

OverlayEffects setting_off(OverlayState& s) {
  s.enabled = false;
  // Raising both counters makes a waiting Hint or LiveEnd timer do nothing. `live` is kept, so
  // that turning the setting on again during a live career can arm at once.
  ++s.mode_gen;
  ++s.live_gen;
  s.mode = OverlayMode::Hidden;
  s.shown = false;
  s.armed = false;
  return {.wake = true, .refresh = true};
}

OverlayEffects career_live(OverlayState& s) {
  s.live = true;
  // Voids a waiting LiveEnd timer. A career that drops out and returns within its 15 seconds thus
  // keeps its mode, and an open panel stays open.
  ++s.live_gen;
  if (s.notice) {
    s.notice = false;
    ++s.notice_gen;
    // Disarmed so that was_armed is false below; otherwise a career whose hint was already shown
    // would return no refresh and the notice would stay up.
    s.armed = false;
    s.mode = OverlayMode::Hidden;
    // 255 equals no OverlayMode value, so the recorded mode cannot match the one wanted next.
    s.applied_mode = kAppliedModeNone;
  }
  if (!s.enabled) return {};
  bool was_armed = s.armed;
  s.armed = true;
  if (!s.shown) {
    s.shown = true;
    s.mode = OverlayMode::Hint;
    return with_timer({.wake = true, .refresh = true}, OverlayTimer::Hint, ++s.mode_gen);
  }
  if (was_armed) return {};
  return {.wake = true, .refresh = true};
}

OverlayEffects career_not_live(OverlayState& s) {
  s.live = false;
  if (!s.armed && !s.shown) return {};
  // Nothing is hidden yet; mode and arming last until the LiveEnd timer finds the career still not
  // live.
  return with_timer({}, OverlayTimer::LiveEnd, ++s.live_gen);
}

OverlayEffects hot_key(OverlayState& s) {
  if (!s.enabled) return {};
  if (s.live) {
    if (!s.armed) return {};
    // A press during the hint opens the panel, since every mode but Panel leads to Panel.
    s.mode = s.mode == OverlayMode::Panel ? OverlayMode::Hidden : OverlayMode::Panel;
    ++s.mode_gen;
    return {.reregister = true, .refresh = true};
  }
  // Without a live career a press brings up a notice in Hint mode, provided the game runs or the
  // overlay is still armed. Another press raises notice_gen, so the 10 seconds start again.
  if (!s.game_running && !s.armed) return {};
  s.armed = true;
  s.notice = true;
  s.mode = OverlayMode::Hint;
  s.applied_mode = kAppliedModeNone;
  return with_timer({.reregister = true, .refresh = true}, OverlayTimer::Notice, ++s.notice_gen);
}

OverlayEffects close_panel(OverlayState& s) {
  // A hint keeps its mode and its timer here, as nothing but Panel is switched to Hidden.
  if (s.mode == OverlayMode::Panel) {
    s.mode = OverlayMode::Hidden;
    ++s.mode_gen;
  }
  s.applied_mode = kAppliedModeNone;
  return {.wake = true, .refresh = true};
}

OverlayEffects game_gone(OverlayState& s) {
  if (!s.game_running) return {};
  s.game_running = false;
  s.live = s.shown = s.notice = s.armed = false;
  s.mode = OverlayMode::Hidden;
  s.applied_mode = kAppliedModeNone;
  // All three counters move on, so no timer started before the game went can change the state.
  ++s.mode_gen;
  ++s.live_gen;
  ++s.notice_gen;
  return {.wake = true, .refresh = true};
}

OverlayEffects main_destroyed(OverlayState& s) {
  s.mode = OverlayMode::Hidden;
  // With `enabled` false, the hint window's own destruction, which follows from destroy_windows,
  // asks for no refresh.
  s.shown = s.armed = s.threads_started = s.enabled = false;
  ++s.mode_gen;
  ++s.live_gen;
  OverlayEffects fx{.quit_thread = s.hotkey_thread, .destroy_windows = true};
  // Cleared after the id was copied into the effects; later wakes then find no thread to post to.
  s.hotkey_thread.reset();
  return fx;
}

OverlayEffects timer_fired(OverlayState& s, OverlayTimer t, std::uint64_t gen) {
  switch (t) {
    case OverlayTimer::Hint:
      // The number alone is not enough: a notice also uses Hint mode without raising mode_gen. On
      // expiry `armed` and `shown` stay set, so the key still opens the panel.
      if (s.mode_gen != gen || !s.enabled || !s.armed || s.mode != OverlayMode::Hint) return {};
      s.mode = OverlayMode::Hidden;
      return {.refresh = true};
    case OverlayTimer::Notice:
      if (!s.notice || s.notice_gen != gen || s.live) return {};
      s.notice = s.armed = false;
      s.mode = OverlayMode::Hidden;
      s.applied_mode = kAppliedModeNone;
      return {.wake = true, .refresh = true};
    case OverlayTimer::LiveEnd:
      if (s.live_gen != gen || s.live) return {};
      s.mode = OverlayMode::Hidden;
      // Clearing `shown` lets the next live career show its hint again.
      s.shown = s.armed = false;
      ++s.mode_gen;
      return {.wake = true, .refresh = true};
  }
  return {};
}

}  // namespace

std::chrono::milliseconds overlay_timer_delay(OverlayTimer t) {
  switch (t) {
    case OverlayTimer::Hint: return std::chrono::seconds(8);
    case OverlayTimer::Notice: return std::chrono::seconds(10);
    case OverlayTimer::LiveEnd: return std::chrono::seconds(15);
  }
  return {};
}

OverlayEffects overlay_transition(OverlayState& s, const OverlayEvent& e) {
  switch (e.kind) {
    case Kind::SettingOn: return setting_on(s);
    case Kind::SettingOff: return setting_off(s);
    case Kind::SetKeys:
      s.key = e.key;
      s.pad_combo = e.pad;
      return {.wake = true};
    case Kind::CareerLive: return career_live(s);
    case Kind::CareerNotLive: return career_not_live(s);
    case Kind::HotKey: return hot_key(s);
    case Kind::Close: return close_panel(s);
    case Kind::GameFound:
      if (s.game_running) return {};
      s.game_running = true;
      return {.wake = true};
    case Kind::GameGone: return game_gone(s);
    case Kind::Foreground:
      // A repeated report of the same value causes no wake.
      if (s.foreground == e.flag) return {};
      s.foreground = e.flag;
      return {.wake = true};
    case Kind::HintDestroyed:
      s.hint_closing = false;
      s.applied_mode = kAppliedModeNone;
      return {.refresh = s.enabled && s.armed};
    case Kind::PanelDestroyed:
      s.panel_window.reset();
      // Counts as a close, so that the mode does not stay at Panel with no window behind it.
      return close_panel(s);
    case Kind::MainDestroyed: return main_destroyed(s);
    case Kind::TimerFired: return timer_fired(s, e.timer, e.gen);
  }
  return {};
}

}  // namespace vnk::app
