// A timed wait that never sleeps: each wait moves the fake clock by the whole timeout and times
// out, unless a step given by the test runs first (with the lock released) and counts as a
// wake-up.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "fake_clock.hpp"
#include "vnk/platform/timed_wait.hpp"

namespace vnk::platform {

class FakeTimedWaiter final : public TimedWaiter {
 public:
  explicit FakeTimedWaiter(FakeClock& clock) : clock_(clock) {}

  bool wait_for(std::condition_variable&, std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds timeout) override {
    timeouts.push_back(timeout);
    if (!wake_steps.empty()) {
      auto step = std::move(wake_steps.front());
      wake_steps.pop_front();
      lock.unlock();
      step();
      lock.lock();
      return true;
    }
    clock_.advance(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
    return false;
  }

  // The timeout of each wait, in order.
  std::vector<std::chrono::nanoseconds> timeouts;
  // Run one per wait, in order, instead of letting the time run out.
  std::deque<std::function<void()>> wake_steps;

 private:
  FakeClock& clock_;
};

}  // namespace vnk::platform
