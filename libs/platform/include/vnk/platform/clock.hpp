// Time sources. Every wait and every reading of the clock goes through these, so tests
// never wait on wall time.
#pragma once

#include <chrono>

namespace vnk::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time (UTC).
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Monotonic time for measuring durations and deadlines.
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
};

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_for(std::chrono::milliseconds d) = 0;
};

// The real clock and sleeper of the system.
Clock& system_clock();
Sleeper& system_sleeper();

}  // namespace vnk::platform
