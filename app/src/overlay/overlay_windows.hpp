// The overlay windows and the hot-key thread's message channel.
#pragma once

#include <cstdint>

namespace vnk::app {

struct App;

inline constexpr std::uint32_t kWmAppRegisterKeys = 0x8001;
inline constexpr std::uint32_t kWmAppToggle = 0x8002;
inline constexpr std::uint32_t kWmQuit = 0x0012;

// Brings the overlay windows into line with the overlay state (main thread).
void apply_overlay(App& app);
void post_hotkey_thread_message(std::uint32_t thread_id, std::uint32_t message);

}  // namespace vnk::app
