// A clock and sleeper that tests move by hand.
#pragma once

#include <thread>
#include <mutex>

#include "vnk/platform/clock.hpp"

namespace vnk::platform {

class FakeClock final : public Clock, public Sleeper {
 public:
  std::chrono::system_clock::time_point now() const override {
    std::lock_guard l(m_);
    return wall_;
  }
  std::chrono::steady_clock::time_point steady_now() const override {
    std::lock_guard l(m_);
    return steady_;
  }
  // Sleeping advances both clocks at once.
  void sleep_for(std::chrono::milliseconds d) override { advance(d); }
  void advance(std::chrono::milliseconds d) {
    std::lock_guard l(m_);
    wall_ += d;
    steady_ += d;
  }
  void set_wall(std::chrono::system_clock::time_point t) {
    std::lock_guard l(m_);
    wall_ = t;
  }

 private:
  mutable std::mutex m_;
  std::chrono::system_clock::time_point wall_{std::chrono::milliseconds(1700000000000)};
  std::chrono::steady_clock::time_point steady_{};
};

// A sleeper whose sleeps never end: for the long-lived threads a test starts but never lets
// take a step.
class ParkedSleeper final : public Sleeper {
 public:
  // No object to wait on: nothing has to outlive the threads parked here.
  void sleep_for(std::chrono::milliseconds) override {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
};

}  // namespace vnk::platform
