/*
 * Keeps the one overlay state behind a mutex, changes it for the settings and the close command,
 * and times out the hint. Each change is made in a block that holds the lock; waking the hot-key
 * thread and asking for a refresh come after it, because the wake locks the same mutex. A hint
 * gets a worker thread that remembers mode_gen and gives up if the number has moved on.
 */
#include "overlay_state.hpp"

#include <chrono>

#include "app.hpp"
#include "overlay_windows.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::app {
namespace {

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

// Atomic because overlay_key_label reads it without requiring the overlay lock.
std::atomic<bool> pad_connected{false};

OverlayLock::OverlayLock() : lock_(g_overlay_m), state_(&overlay_singleton()) {}

std::string_view overlay_mode_name(OverlayMode m) {
  switch (m) {
    case OverlayMode::Hint: return "hint";
    case OverlayMode::Panel: return "panel";
    default: return "hidden";
  }
}

OverlayKey parse_overlay_key(std::string_view t) {
  if (t == "f8") return OverlayKey::F8;
  if (t == "insert") return OverlayKey::Insert;
  if (t == "home") return OverlayKey::Home;
  if (t == "off") return OverlayKey::Off;
  // "grave" needs no test of its own, as it shares this result with every unknown text. The
  // comparison is exact, so "F8" ends here as well.
  return OverlayKey::Grave;
}

PadCombo parse_pad_combo(std::string_view text) {
  // Unlike the key's text, this one may have outer spaces and capitals: " View_RB " still gives
  // ViewRb.
  std::string t = core::ascii_lower(core::trim(text));
  if (t == "off") return PadCombo::Off;
  if (t == "view_rb") return PadCombo::ViewRb;
  if (t == "lb_rb_view") return PadCombo::LbRbView;
  if (t == "l3_r3") return PadCombo::L3R3;
  return PadCombo::ViewMenu;
}

std::string overlay_key_label(OverlayKey key, PadCombo pad) {
  // The pad's label wins while one is connected; with the key Off it is also the last resort,
  // connected or not.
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
    thread = s->hotkey_thread;
  }
  if (thread) post_hotkey_thread_message(*thread, kWmAppRegisterKeys);
}

void refresh_overlay(App& app) {
  App* handle = &app;
  (void)app.shell.post_to_main([handle] { apply_overlay(*handle); });
}

void set_overlay_keys(std::string_view key_text, std::string_view pad_text) {
  OverlayKey key = parse_overlay_key(key_text);
  PadCombo pad = parse_pad_combo(pad_text);
  {
    auto s = lock_overlay_state();
    // Both are set under one lock, so no reader sees the new key with the old combination.
    s->key = key;
    s->pad_combo = pad;
  }
  wake_hotkey_thread();
}

void set_overlay_enabled(App& app, bool on) {
  // Filled only when a hint is newly shown, which is also the only case that needs a worker.
  std::optional<std::uint64_t> hint_gen;
  bool refresh = false;
  {
    auto s = lock_overlay_state();
    s->enabled = on;
    if (on) {
      // With no live career, or when already armed, switching on changes just the flag and wakes
      // the hot-key thread.
      if (s->live && !s->armed) {
        s->armed = true;
        if (!s->shown) {
          s->shown = true;
          s->mode = OverlayMode::Hint;
          hint_gen = ++s->mode_gen;
        }
        refresh = true;
      }
    } else {
      // Makes a sleeping hint worker give up, even if the setting is back on before it wakes.
      ++s->mode_gen;
      ++s->live_gen;
      s->mode = OverlayMode::Hidden;
      s->shown = false;
      s->armed = false;
      refresh = true;
    }
  }
  wake_hotkey_thread();
  if (hint_gen) spawn_overlay_worker(app, *hint_gen);
  if (refresh) refresh_overlay(app);
}

void overlay_close(App& app) {
  {
    auto s = lock_overlay_state();
    if (s->mode == OverlayMode::Panel) {
      s->mode = OverlayMode::Hidden;
      ++s->mode_gen;
    }
    // Matches no real mode, so the closed panel's mode no longer counts as the one applied.
    s->applied_mode = kAppliedModeNone;
  }
  wake_hotkey_thread();
  refresh_overlay(app);
}

void spawn_overlay_worker(App& app, std::uint64_t mode_gen) {
  App* handle = &app;
  auto t = core::spawn_thread(std::nullopt, core::kDefaultThreadStack, [handle, mode_gen] {
    // Slept without the lock, so the state can change freely in the meantime.
    overlay_sleep(std::chrono::seconds(8));
    {
      auto s = lock_overlay_state();
      // Checked under the same lock as the change below. A hint shown as number 1, switched off
      // (2) and shown again (3) is left alone by the first worker, so it gets its full 8 seconds.
      if (s->mode_gen != mode_gen || !s->enabled || !s->armed || s->mode != OverlayMode::Hint) return;
      s->mode = OverlayMode::Hidden;
    }
    refresh_overlay(*handle);
  });
  // Without the worker nothing would time the hint out, so a thread that fails to start is treated
  // as fatal.
  if (!t) core::panic(t.error());
}

}  // namespace vnk::app
