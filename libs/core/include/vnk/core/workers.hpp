// Work handed to threads kept from one command to the next, rather than to a new thread each
// time. A job may wait for another, so none ever waits for a thread: when no kept thread is
// idle a new one starts, and it is kept afterwards.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace vnk::core {

// Runs `job` on a kept thread; throws std::system_error when no thread can start.
void start_on_worker(std::function<void()> job);

// The result of a job on a kept thread. Like the result of std::async, letting it go (or
// assigning another to it) waits for the job to end, so a job may use what its caller holds.
template <class R>
class Joined {
 public:
  Joined() = default;
  explicit Joined(std::future<R> f) : f_(std::move(f)) {}
  Joined(Joined&&) noexcept = default;
  Joined& operator=(Joined&& other) noexcept {
    join();
    f_ = std::move(other.f_);
    return *this;
  }
  ~Joined() { join(); }

  bool valid() const { return f_.valid(); }
  // May be called from several threads at once.
  void wait() const { f_.wait(); }
  R get() { return f_.get(); }

 private:
  void join() noexcept {
    if (f_.valid()) f_.wait();
  }
  std::future<R> f_;
};

template <class F>
Joined<std::invoke_result_t<F&>> on_worker(F work) {
  using R = std::invoke_result_t<F&>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
  std::future<R> result = task->get_future();
  start_on_worker([task = std::move(task)] { (*task)(); });
  return Joined<R>(std::move(result));
}

}  // namespace vnk::core
