// Gamepads, two roads: four slots of pads whose buttons come in one layout (the XInput
// button bits), and raw HID input reports of the pads one vendor makes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vnk::platform {

inline constexpr int kPadSlots = 4;

// Button bits of the slot road.
inline constexpr std::uint16_t kPadBitMenu = 0x0010, kPadBitView = 0x0020, kPadBitL3 = 0x0040, kPadBitR3 = 0x0080,
                               kPadBitLb = 0x0100, kPadBitRb = 0x0200;

struct HidReport {
  std::uint64_t device = 0;  // the same for every report of one device while it stays connected
  std::uint16_t vendor = 0, product = 0;
  std::vector<std::uint8_t> bytes;  // the report id first
};

class Gamepads {
 public:
  virtual ~Gamepads() = default;
  // The buttons held on the pad in `slot` (0 to 3); none while no pad is there.
  virtual std::optional<std::uint16_t> slot_buttons(int slot) = 0;
  // The HID reports that came since the last call, oldest first.
  virtual std::vector<HidReport> hid_reports() = 0;
  // Waits until HID input comes or `timeout` has passed.
  virtual void wait_input(std::chrono::milliseconds timeout) = 0;
};

// One input event of an evdev device applied to a slot's buttons.
void apply_pad_event(std::uint16_t& buttons, std::uint16_t type, std::uint16_t code, std::int32_t value);

// Evdev game pads (through libevdev) for the slots, in the order they are found; the HID
// reports of `hid_vendor`'s devices from the hidraw nodes below `dev_root`, their ids read from
// the device's `uevent` below `sys_root` (class/hidraw/<node>/device/uevent). On Windows the folders
// are not used: XInput's four user indices are the slots, and the reports come by Raw Input.
std::unique_ptr<Gamepads> open_gamepads(const std::filesystem::path& dev_root, const std::filesystem::path& sys_root,
                                        std::uint16_t hid_vendor);

}  // namespace vnk::platform
