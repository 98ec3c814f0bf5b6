/*
 * Backs the clock and sleeper interfaces with the standard library: wall time, steady time and a
 * sleep that blocks the calling thread, each interface served by one process-wide object built on
 * first use.
 */
#include "vnk/platform/clock.hpp"

#include <thread>

namespace vnk::platform {
namespace {
class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
};
class SystemSleeper final : public Sleeper {
 public:
  void sleep_for(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
};
}  // namespace

Clock& system_clock() {
  static SystemClock c;
  return c;
}
Sleeper& system_sleeper() {
  static SystemSleeper s;
  return s;
}

}  // namespace vnk::platform
