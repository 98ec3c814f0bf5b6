// The pad thread: while the overlay may react, it reads the four pad slots and the Sony pads'
// HID reports, and a combo held for 180 ms fires the overlay toggle through the hot-key
// thread (a press of F24 it holds, else WM_APP + 2).
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "program/app.hpp"
#include "overlay/gamepad_combo.hpp"
#include "vnk/platform/gamepads.hpp"

namespace vnk::app {

inline constexpr std::chrono::milliseconds kPadIdleSleep{500};
inline constexpr std::chrono::milliseconds kPadCycle{30};
inline constexpr std::chrono::milliseconds kPadSlotRetry{2000};
inline constexpr std::chrono::milliseconds kF24Wait{200};
inline constexpr std::uint16_t kSonyVendor = 0x054C;

struct PadSlot {
  PadInstant retry_at{};
  bool connected = false;
  ComboTracker tracker;
};

struct RawPadRecord {
  PadInstant last_report{};
  std::uint16_t buttons = 0;
  ComboTracker tracker;
};

struct PadThread {
  std::array<PadSlot, platform::kPadSlots> slots{};
  std::map<std::uint64_t, RawPadRecord> pads;  // by HID device
  PadFireRecord fire;
  bool was_active = false;
};

// One pass of the thread: idle (a 500 ms sleep) or one active cycle of 30 ms.
void gamepad_pass(PadThread& t, App& app, platform::Gamepads& pads);
// A trigger of `source`: the debounce between pads, then F24 or WM_APP + 2 to the hot-key
// thread.
void fire_pad_hotkey(PadThread& t, App& app, const PadSource& source, PadInstant now);

}  // namespace vnk::app
