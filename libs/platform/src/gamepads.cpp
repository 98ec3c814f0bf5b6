/*
 * Joins two sources of pad input on Linux: button slots from EvdevSlots and raw reports from
 * HidrawReader. A caller waits with wait_input and then reads both. The wait watches just the HID
 * descriptors, so slot input alone does not end it early.
 */
#include "vnk/platform/gamepads.hpp"

#include <poll.h>

#include <thread>

#include "pad_devices.hpp"

namespace vnk::platform {
namespace {

class LinuxGamepads final : public Gamepads {
 public:
  LinuxGamepads(const fs::path& dev_root, const fs::path& sys_root, std::uint16_t vendor)
      : slots_(dev_root), hid_(dev_root, sys_root, vendor) {}
  std::optional<std::uint16_t> slot_buttons(int slot) override { return slots_.buttons(slot); }
  std::vector<HidReport> hid_reports() override { return hid_.reports(); }
  void wait_input(std::chrono::milliseconds timeout) override {
    std::vector<pollfd> fds;
    for (int fd : hid_.descriptors()) fds.push_back({fd, POLLIN, 0});
    // With nothing to watch the thread sleeps the full timeout, so a caller's loop keeps its pace.
    if (fds.empty()) {
      std::this_thread::sleep_for(timeout);
      return;
    }
    (void)::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
  }

 private:
  EvdevSlots slots_;
  HidrawReader hid_;
};

}  // namespace

std::unique_ptr<Gamepads> open_gamepads(const fs::path& dev_root, const fs::path& sys_root, std::uint16_t hid_vendor) {
  return std::make_unique<LinuxGamepads>(dev_root, sys_root, hid_vendor);
}

}  // namespace vnk::platform
