// Every change of the overlay state as one pure step: an event and the state in, the state
// changed in place and the effects that must follow out. The caller holds the overlay lock
// around the step and carries out the effects after releasing it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "overlay/overlay_state.hpp"

namespace vnk::app {

enum class OverlayTimer : std::uint8_t { Hint, Notice, LiveEnd };

// How long each one-shot timer sleeps before it checks its generation.
std::chrono::milliseconds overlay_timer_delay(OverlayTimer t);

struct OverlayEvent {
  enum class Kind : std::uint8_t {
    SettingOn,
    SettingOff,
    SetKeys,         // key, pad
    CareerLive,
    CareerNotLive,
    HotKey,          // the overlay key, F24 or a pad trigger
    Close,           // the command, a destroyed panel, a panel that lost the foreground
    GameFound,
    GameGone,
    Foreground,      // flag
    HintDestroyed,
    PanelDestroyed,
    MainDestroyed,
    TimerFired,      // timer, gen
  };
  Kind kind;
  bool flag = false;
  OverlayKey key = OverlayKey::Grave;
  PadCombo pad = PadCombo::ViewMenu;
  OverlayTimer timer = OverlayTimer::Hint;
  std::uint64_t gen = 0;
};

struct OverlayEffects {
  // Post WM_APP + 1 to the hot-key thread.
  bool wake = false;
  // The hot-key thread re-registers its keys itself (a press it handles).
  bool reregister = false;
  // Start this timer with this generation.
  std::optional<OverlayTimer> timer;
  std::uint64_t timer_gen = 0;
  // Hand apply_overlay to the main thread.
  bool refresh = false;
  // Post WM_QUIT to this thread, then hide and destroy both overlay windows.
  std::optional<std::uint32_t> quit_thread;
  bool destroy_windows = false;

  bool operator==(const OverlayEffects&) const = default;
};

OverlayEffects overlay_transition(OverlayState& s, const OverlayEvent& e);

}  // namespace vnk::app
