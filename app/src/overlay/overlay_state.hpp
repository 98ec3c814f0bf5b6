// The overlay's process-wide state and the rules that change it from settings and commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "overlay/overlay_keys.hpp"
#include "vnk/core/json.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

struct App;

enum class OverlayMode : std::uint8_t { Hidden = 0, Hint = 1, Panel = 2 };

inline constexpr std::uint8_t kAppliedModeNone = 255;

struct OverlayState {
  bool enabled = true;
  bool live = false;
  bool shown = false;
  bool armed = false;
  bool hint_closing = false;
  bool game_running = false;
  bool notice = false;
  bool foreground = true;
  OverlayMode mode = OverlayMode::Hidden;
  OverlayKey key = kDefaultOverlayKey;
  PadCombo pad_combo = kDefaultPadCombo;
  std::uint64_t mode_gen = 0;
  std::uint64_t live_gen = 0;
  std::uint64_t notice_gen = 0;
  std::uint64_t window_gen = 0;
  std::optional<std::uint64_t> applied_gen;
  std::uint8_t applied_mode = kAppliedModeNone;
  std::optional<std::uint64_t> panel_window;
  std::optional<std::uint32_t> hotkey_thread;
  bool threads_started = false;
};

// The guard of the one overlay lock and the state behind it (created on first use).
class OverlayLock {
 public:
  OverlayLock();
  OverlayState* operator->() { return state_; }
  OverlayState& operator*() { return *state_; }

 private:
  std::unique_lock<std::mutex> lock_;
  OverlayState* state_;
};
inline OverlayLock lock_overlay_state() { return OverlayLock(); }

// Written only by the gamepad thread.
extern std::atomic<bool> pad_connected;

std::string_view overlay_mode_name(OverlayMode m);
OverlayKey parse_overlay_key(std::string_view text);
PadCombo parse_pad_combo(std::string_view text);
std::string overlay_key_label(OverlayKey key, PadCombo pad);
// {"keys","mode","notice"} of the state; the caller holds the lock.
core::Json overlay_payload(const OverlayState& s);

struct OverlayEvent;
struct OverlayEffects;

void set_overlay_keys(std::string_view key_text, std::string_view pad_text);
void set_overlay_enabled(App& app, bool on);
void overlay_close(App& app);
// One press of the overlay key, of F24 or a pad trigger; the hot-key thread passes how it
// re-registers its own keys (without it the thread is woken instead).
void on_overlay_hotkey(App& app, const std::function<void()>& reregister = {});
// Destroyed events of the hint window and of the panel.
void on_overlay_window_event(App& app, const shell::WindowEvent& event);
void on_panel_window_event(App& app, const shell::WindowEvent& event);

// One change of the state: the transition under the lock, then its effects after it, in the
// order wake (or re-register), timer, refresh, then the main window's teardown.
void overlay_event(App& app, const OverlayEvent& event, const std::function<void()>& reregister = {});
void run_overlay_effects(App& app, const OverlayEffects& fx, const std::function<void()>& reregister = {});

// Posts WM_APP + 1 to the hot-key thread when it is known.
void wake_hotkey_thread();
// Asks the main thread to bring the overlay windows into line with the state.
void refresh_overlay(App& app);

}  // namespace vnk::app
