/*
 * Gives the process one shared waiter that waits on the caller's real condition variable.
 */
#include "vnk/platform/timed_wait.hpp"

namespace vnk::platform {
namespace {
class SystemTimedWaiter final : public TimedWaiter {
 public:
  bool wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds timeout) override {
    // True means woken before the timeout, spuriously too, so the caller must recheck its
    // condition.
    return cv.wait_for(lock, timeout) == std::cv_status::no_timeout;
  }
};
}  // namespace

TimedWaiter& system_timed_waiter() {
  static SystemTimedWaiter w;
  return w;
}

}  // namespace vnk::platform
