// The two roads of the gamepads on Linux: evdev pads for the slots, hidraw nodes for the HID
// reports.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vnk/platform/gamepads.hpp"

struct libevdev;

namespace vnk::platform {

namespace fs = std::filesystem;

class EvdevSlots {
 public:
  explicit EvdevSlots(fs::path dev_root) : dev_root_(std::move(dev_root)) {}
  ~EvdevSlots();
  std::optional<std::uint16_t> buttons(int slot);
  std::vector<int> descriptors() const;

 private:
  struct Pad {
    int fd = -1;
    libevdev* dev = nullptr;
    std::string node;
    std::uint16_t buttons = 0;
  };
  void scan();
  bool read_events(Pad& pad);
  void close_pad(Pad& pad);
  fs::path dev_root_;
  std::array<Pad, kPadSlots> pads_{};
};

class HidrawReader {
 public:
  HidrawReader(fs::path dev_root, fs::path sys_root, std::uint16_t vendor)
      : dev_root_(std::move(dev_root)), sys_root_(std::move(sys_root)), vendor_(vendor) {}
  ~HidrawReader();
  std::vector<HidReport> reports();
  std::vector<int> descriptors() const;

 private:
  struct Node {
    int fd = -1;
    std::uint64_t device = 0;
    std::uint16_t vendor = 0, product = 0;
  };
  void scan();
  fs::path dev_root_, sys_root_;
  std::uint16_t vendor_;
  std::map<std::string, Node> nodes_;
  std::uint64_t next_device_ = 1;
  unsigned calls_ = 0;
};

// The vendor and product of a HID device from its uevent text ("HID_ID=bus:vendor:product").
std::optional<std::pair<std::uint16_t, std::uint16_t>> hid_ids_of_uevent(std::string_view uevent);

}  // namespace vnk::platform
