// Pads the test holds: the slots' buttons are set directly, HID reports are queued, and a
// wait for input moves the fake clock on.
#pragma once

#include <array>
#include <deque>
#include <mutex>

#include "fake_clock.hpp"
#include "vnk/platform/gamepads.hpp"

namespace vnk::platform {

class FakeGamepads final : public Gamepads {
 public:
  explicit FakeGamepads(FakeClock& clock) : clock_(clock) {}
  std::array<std::optional<std::uint16_t>, kPadSlots> slots{};
  std::deque<HidReport> pending;  // handed out at the next call
  std::array<int, kPadSlots> slot_polls{};

  std::optional<std::uint16_t> slot_buttons(int slot) override {
    std::lock_guard l(m_);
    ++slot_polls[static_cast<std::size_t>(slot)];
    return slots[static_cast<std::size_t>(slot)];
  }
  std::vector<HidReport> hid_reports() override {
    std::lock_guard l(m_);
    std::vector<HidReport> out(pending.begin(), pending.end());
    pending.clear();
    return out;
  }
  void wait_input(std::chrono::milliseconds timeout) override { clock_.advance(timeout); }

 private:
  std::mutex m_;
  FakeClock& clock_;
};

}  // namespace vnk::platform
