// A sleeper whose sleeps end only when the test lets them go; every sleep is recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "vnk/platform/clock.hpp"

namespace vnk::platform {

class SteppedSleeper final : public Sleeper {
 public:
  void sleep_for(std::chrono::milliseconds d) override {
    std::unique_lock l(m_);
    sleeps_.push_back(d);
    ++sleeping_;
    cv_.notify_all();
    cv_.wait(l, [&] { return released_ > 0; });
    --released_;
    --sleeping_;
  }
  // Waits (ten seconds at most) until `count` sleeps have begun in all.
  bool wait_for_sleeps(std::size_t count) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, std::chrono::seconds(10), [&] { return sleeps_.size() >= count && sleeping_ > 0; });
  }
  // Ends one sleep now or the next one to begin.
  void release_one() {
    std::lock_guard l(m_);
    ++released_;
    cv_.notify_all();
  }
  std::vector<std::chrono::milliseconds> sleeps() const {
    std::lock_guard l(m_);
    return sleeps_;
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::chrono::milliseconds> sleeps_;
  int sleeping_ = 0;
  int released_ = 0;
};

}  // namespace vnk::platform
