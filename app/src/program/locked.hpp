// A value behind its own lock. Readers copy, writers replace; with() gives guarded access.
#pragma once

#include <mutex>
#include <utility>

namespace vnk::app {

template <typename T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T v) : value_(std::move(v)) {}

  T get() const {
    std::lock_guard l(m_);
    return value_;
  }
  void set(T v) {
    std::lock_guard l(m_);
    value_ = std::move(v);
  }
  // Replaces the value and returns the former one.
  T exchange(T v) {
    std::lock_guard l(m_);
    return std::exchange(value_, std::move(v));
  }
  template <typename F>
  decltype(auto) with(F&& fn) {
    std::lock_guard l(m_);
    return std::forward<F>(fn)(value_);
  }
  template <typename F>
  decltype(auto) with(F&& fn) const {
    std::lock_guard l(m_);
    return std::forward<F>(fn)(value_);
  }

 private:
  mutable std::mutex m_;
  T value_{};
};

}  // namespace vnk::app
