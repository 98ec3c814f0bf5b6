/*
 * Turns settings, commands, key presses, window events and elapsed timers into overlay events and
 * carries out what follows from them. overlay_transition changes the one shared state under the
 * lock and returns effects, which run only after the lock is released, because waking the hot-key
 * thread takes the same lock again. A timer comes back as an event with the generation it was
 * started with, so that an outdated one can be told apart.
 */
#include "overlay/overlay_state.hpp"

#include <chrono>

#include "program/app.hpp"
#include "program/background.hpp"
#include "overlay/overlay_transitions.hpp"
#include "overlay/overlay_windows.hpp"
#include "vnk/core/text.hpp"

namespace vnk::app {
namespace {

// Not recursive: a thread that holds an OverlayLock must not call anything that takes another,
// such as wake_hotkey_thread, or it blocks itself.
std::mutex g_overlay_m;
OverlayState& overlay_singleton() {
  static OverlayState s;
  return s;
}

std::string_view pad_label(PadCombo p) {
  switch (p) {
    case PadCombo::ViewMenu: return "View + Menu";
    case PadCombo::ViewRb: return "View + RB";
    case PadCombo::LbRbView: return "LB + RB + View";
    case PadCombo::L3R3: return "L3 + R3";
    default: return "";
  }
}

}  // namespace

std::atomic<bool> pad_connected{false};

// The mutex is locked before the state is touched, as lock_ is declared before state_. It stays
// locked for the guard's lifetime, which is why callers give the guard a block of its own.
OverlayLock::OverlayLock() : lock_(g_overlay_m), state_(&overlay_singleton()) {}

std::string_view overlay_mode_name(OverlayMode m) {
  switch (m) {
    case OverlayMode::Hint: return "hint";
    case OverlayMode::Panel: return "panel";
    default: return "hidden";
  }
}

OverlayKey parse_overlay_key(std::string_view t) {
  // Compared as it stands, so "F8" or " f8" gives the default key, while the pad text below is
  // trimmed and lower-cased before the lookup.
  return value_named(kOverlayKeyNames, t).value_or(kDefaultOverlayKey);
}

PadCombo parse_pad_combo(std::string_view text) {
  return value_named(kPadComboNames, core::ascii_lower(core::trim(text))).value_or(kDefaultPadCombo);
}

// A connected gamepad's combination goes before the key: Home with L3R3 gives "L3 + R3" when a pad
// is connected and "Home" when none is. With the key Off the pad's label is used even without a
// pad, and is empty if that is Off too.
std::string overlay_key_label(OverlayKey key, PadCombo pad) {
  if (pad != PadCombo::Off && pad_connected.load()) return std::string(pad_label(pad));
  switch (key) {
    case OverlayKey::Grave: return "Phím ~";
    case OverlayKey::F8: return "F8";
    case OverlayKey::Insert: return "Insert";
    case OverlayKey::Home: return "Home";
    default: return std::string(pad_label(pad));
  }
}

core::Json overlay_payload(const OverlayState& s) {
  return core::Json{{"keys", overlay_key_label(s.key, s.pad_combo)},
                    {"mode", overlay_mode_name(s.mode)},
                    {"notice", s.notice}};
}

void wake_hotkey_thread() {
  std::optional<std::uint32_t> thread;
  {
    auto s = lock_overlay_state();
    // Only the id is copied out, so the message is posted with the lock free.
    thread = s->hotkey_thread;
  }
  if (thread) post_hotkey_thread_message(*thread, kWmAppRegisterKeys);
}

void refresh_overlay(App& app) {
  // The queued task keeps a bare pointer, so the App must still exist when the main thread gets to
  // it.
  App* handle = &app;
  (void)app.shell.post_to_main([handle] { apply_overlay(*handle); });
}

// Must be called without the overlay lock. When a re-registration is asked for but no callback was
// given, waking the hot-key thread takes its place.
void run_overlay_effects(App& app, const OverlayEffects& fx, const std::function<void()>& reregister) {
  if (fx.reregister && reregister) reregister();
  else if (fx.wake || fx.reregister) wake_hotkey_thread();
  if (fx.timer) {
    App* handle = &app;
    // Copied for the lambda, since fx may be gone by the time the timer fires.
    OverlayTimer timer = *fx.timer;
    std::uint64_t gen = fx.timer_gen;
    app.services.machine->timers.after(overlay_timer_delay(timer), [handle, timer, gen] {
      overlay_event(*handle, {.kind = OverlayEvent::Kind::TimerFired, .timer = timer, .gen = gen});
    });
  }
  if (fx.refresh) refresh_overlay(app);
  // The id comes from the effects because the transition has already removed it from the state.
  if (fx.quit_thread) post_hotkey_thread_message(*fx.quit_thread, kWmQuit);
  if (fx.destroy_windows) {
    for (std::string_view label : {"overlay", "overlay-app"}) {
      if (!app.shell.window_exists(label)) continue;
      (void)app.shell.hide_window(label);
      (void)app.shell.destroy_window(label);
    }
  }
}

void overlay_event(App& app, const OverlayEvent& event, const std::function<void()>& reregister) {
  OverlayEffects fx;
  {
    auto s = lock_overlay_state();
    fx = overlay_transition(*s, event);
  }
  run_overlay_effects(app, fx, reregister);
}

void set_overlay_keys(std::string_view key_text, std::string_view pad_text) {
  OverlayEffects fx;
  {
    auto s = lock_overlay_state();
    fx = overlay_transition(*s, {.kind = OverlayEvent::Kind::SetKeys, .key = parse_overlay_key(key_text),
                                 .pad = parse_pad_combo(pad_text)});
  }
  // There is no App here to run effects with; a SetKeys event asks for a wake and nothing else, so
  // that is done directly.
  if (fx.wake) wake_hotkey_thread();
}

void set_overlay_enabled(App& app, bool on) {
  overlay_event(app, {.kind = on ? OverlayEvent::Kind::SettingOn : OverlayEvent::Kind::SettingOff});
}

void overlay_close(App& app) { overlay_event(app, {.kind = OverlayEvent::Kind::Close}); }

void on_overlay_hotkey(App& app, const std::function<void()>& reregister) {
  overlay_event(app, {.kind = OverlayEvent::Kind::HotKey}, reregister);
}

void on_career_live_changed(App& app, const std::string& payload) {
  // With exceptions turned off, malformed text gives a discarded value. That, a document that is
  // no object and a `live` that is no boolean, such as {"live": 1}, all leave the state as it was.
  core::Json doc = core::Json::parse(payload, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return;
  auto live = doc.find("live");
  if (live == doc.end() || !live->is_boolean()) return;
  overlay_event(app, {.kind = live->get<bool>() ? OverlayEvent::Kind::CareerLive : OverlayEvent::Kind::CareerNotLive});
}

void on_main_window_event(App& app, const shell::WindowEvent& event) {
  if (event.kind == shell::WindowEventKind::Destroyed) overlay_event(app, {.kind = OverlayEvent::Kind::MainDestroyed});
}

void on_overlay_window_event(App& app, const shell::WindowEvent& event) {
  if (event.kind == shell::WindowEventKind::Destroyed) overlay_event(app, {.kind = OverlayEvent::Kind::HintDestroyed});
}

void on_panel_window_event(App& app, const shell::WindowEvent& event) {
  if (event.kind == shell::WindowEventKind::Destroyed) overlay_event(app, {.kind = OverlayEvent::Kind::PanelDestroyed});
}

}  // namespace vnk::app
