// The hot-key thread: it owns the overlay key (hot key 1) and F24 (hot key 2, which the pad
// thread presses), registers them while the overlay may react to them, and turns presses and
// the messages posted to it into overlay state changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "program/app.hpp"
#include "overlay/overlay_state.hpp"
#include "vnk/platform/hotkeys.hpp"

namespace vnk::app {

inline constexpr int kOverlayHotKeyId = 1;
inline constexpr int kPadHotKeyId = 2;

// Counted each time the F24 hot key arrives; the pad thread reads it.
extern std::atomic<std::uint64_t> f24_hotkey_count;
// Set while the hot-key thread holds F24; the pad thread presses F24 only then.
extern std::atomic<bool> f24_hotkey_registered;

struct HotkeyRegistration {
  bool key_registered = false;
  std::uint32_t key_vk = 0;
  bool pad_registered = false;
};

// The virtual key of the overlay key; none for "off".
std::optional<std::uint32_t> overlay_key_vk(OverlayKey key);
// One registration; a failure is written to the standard error stream.
bool register_hotkey(platform::HotKeys& keys, int id, std::uint32_t vk);
// Registers and unregisters both hot keys to match the overlay state.
void register_overlay_hotkeys(platform::HotKeys& keys, HotkeyRegistration& reg);
// One message of the thread's queue; false for WM_QUIT.
bool handle_hotkey_message(App& app, platform::HotKeys& keys, HotkeyRegistration& reg,
                           const platform::ThreadMessage& m);

}  // namespace vnk::app
