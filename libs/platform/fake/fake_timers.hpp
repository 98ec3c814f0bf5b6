// Timers that fire when the test moves time on.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "vnk/platform/timers.hpp"

namespace vnk::platform {

class FakeTimers final : public Timers {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    std::lock_guard l(m_);
    pending_.push_back({now_ + delay, next_++, std::move(fn)});
  }

  // Moves time on by `d`, running every timer that falls due meanwhile, earliest first (the
  // order they were started on a tie), on the test's thread. A timer started by a callback
  // runs too when it falls due within the same move.
  void advance(std::chrono::milliseconds d) {
    std::chrono::milliseconds until;
    {
      std::lock_guard l(m_);
      until = now_ + d;
    }
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard l(m_);
        auto due = std::min_element(pending_.begin(), pending_.end(), [](const Entry& a, const Entry& b) {
          return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        if (due == pending_.end() || due->at > until) {
          now_ = until;
          return;
        }
        now_ = due->at;
        fn = std::move(due->fn);
        pending_.erase(due);
      }
      fn();
    }
  }

  std::size_t pending() const {
    std::lock_guard l(m_);
    return pending_.size();
  }

 private:
  struct Entry {
    std::chrono::milliseconds at;
    std::uint64_t seq;
    std::function<void()> fn;
  };
  mutable std::mutex m_;
  std::chrono::milliseconds now_{0};
  std::uint64_t next_ = 0;
  std::vector<Entry> pending_;
};

}  // namespace vnk::platform
