// The pad side of the overlay trigger: the held-combo tracker, the debounce between pads and
// the decoding of Sony pads' HID reports onto the XInput button bits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "overlay/overlay_state.hpp"

namespace vnk::app {

using PadClock = std::chrono::steady_clock;
using PadInstant = PadClock::time_point;

// XInput button bits that take part in combos.
inline constexpr std::uint16_t kPadMenu = 0x0010, kPadView = 0x0020, kPadL3 = 0x0040, kPadR3 = 0x0080,
                               kPadLb = 0x0100, kPadRb = 0x0200, kPadComboBits = 0x03F0;
inline constexpr std::chrono::milliseconds kComboHold{180};
inline constexpr std::chrono::milliseconds kPadDebounce{500};
inline constexpr std::chrono::milliseconds kPadForgetAfter{1000};

// The buttons a combo needs; 0 for "off".
std::uint16_t pad_combo_mask(PadCombo combo);

struct ComboTracker {
  std::optional<PadInstant> start;
  std::uint16_t mask = 0;
  bool fired = false;
};

// True exactly once per press: when every bit of `required` has been held for 180 ms.
bool combo_hold_tracker(ComboTracker& t, std::uint16_t buttons, std::uint16_t required, PadInstant now);

struct PadSource {
  enum class Kind : std::uint8_t { XInput, RawInput } kind = Kind::XInput;
  std::uint64_t id = 0;  // user index or device handle
  bool operator==(const PadSource&) const = default;
};

struct PadFireRecord {
  PadSource source;
  std::optional<PadInstant> fired_at;
};

// The debounce between pads: a trigger of another source less than 500 ms after the last
// accepted one is refused; an accepted trigger is recorded.
bool accept_pad_trigger(PadFireRecord& record, const PadSource& source, PadInstant now);

// The buttons of one HID report of a Sony pad (`report` holds the report's bytes, its first
// the report id), or none for a report that carries none.
std::optional<std::uint16_t> sony_report_buttons(std::uint16_t product_id, std::span<const std::uint8_t> report);
// The buttons of each whole report of `count` reports of `size_hid` bytes in `area`; a report
// that would run past the area ends the walk.
std::vector<std::uint16_t> sony_reports_buttons(std::uint16_t product_id, std::span<const std::uint8_t> area,
                                                std::uint32_t size_hid, std::uint32_t count);

}  // namespace vnk::app
