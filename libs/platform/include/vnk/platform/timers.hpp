// One-shot timers: a callback runs once, after a delay, away from the caller's thread. The
// delay goes through the layer so tests move time by hand.
#pragma once

#include <chrono>
#include <functional>

namespace vnk::platform {

class Timers {
 public:
  virtual ~Timers() = default;
  // Runs `fn` once when `delay` has passed. A failure to start the timer is a fault of the
  // caller (an exception).
  virtual void after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

// Each timer a short-lived thread of its own that sleeps its full time.
Timers& system_timers();

}  // namespace vnk::platform
