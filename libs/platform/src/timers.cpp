/*
 * Runs a callback once after a delay, each on a new thread that sleeps first.
 */
#include "vnk/platform/timers.hpp"


#include "vnk/core/thread.hpp"
#include "vnk/platform/clock.hpp"

namespace vnk::platform {
namespace {

class SystemTimers final : public Timers {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    auto t = core::spawn_thread(std::nullopt, core::kDefaultThreadStack, [delay, fn = std::move(fn)] {
      system_sleeper().sleep_for(delay);
      fn();
    });
    // Without a thread the callback could never run, and the caller gets no result to learn it
    // from.
    if (!t) core::panic(t.error());
  }
};

}  // namespace

Timers& system_timers() {
  static SystemTimers timers;
  return timers;
}

}  // namespace vnk::platform
