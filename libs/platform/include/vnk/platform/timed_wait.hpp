// Waiting on a condition variable for at most a while. The wait goes through the layer so
// tests decide when time runs out instead of waiting on the wall clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vnk::platform {

class TimedWaiter {
 public:
  virtual ~TimedWaiter() = default;
  // Waits on `cv` (releasing `lock` meanwhile) until woken or `timeout` has passed; the lock is
  // held again on return. False when the time ran out; a wake-up may be spurious.
  virtual bool wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                        std::chrono::nanoseconds timeout) = 0;
};

// std::condition_variable::wait_for.
TimedWaiter& system_timed_waiter();

}  // namespace vnk::platform
