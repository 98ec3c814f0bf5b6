#include "vnk/core/workers.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace vnk::core {

namespace {

struct Job {
  std::uint64_t number = 0;
  std::function<void()> run;
};

struct Workers {
  std::mutex lock;
  std::condition_variable more;
  std::deque<Job> jobs;
  std::uint64_t last = 0;
  std::size_t idle = 0;  // threads waiting for a job
};

// Never destroyed: its threads wait on it until the process ends.
Workers& workers() {
  static Workers* w = new Workers;
  return *w;
}

void work(Workers& w) {
  std::unique_lock hold(w.lock);
  for (;;) {
    ++w.idle;
    w.more.wait(hold, [&] { return !w.jobs.empty(); });
    --w.idle;
    std::function<void()> job = std::move(w.jobs.front().run);
    w.jobs.pop_front();
    hold.unlock();
    job();  // a packaged task: what it throws goes to its result
    job = nullptr;
    hold.lock();
  }
}

}  // namespace

void start_on_worker(std::function<void()> job) {
  Workers& w = workers();
  std::uint64_t number = 0;
  {
    const std::lock_guard hold(w.lock);
    number = ++w.last;
    w.jobs.push_back({number, std::move(job)});
    if (w.idle >= w.jobs.size()) {
      w.more.notify_one();
      return;
    }
  }
  try {
    std::thread([&w] { work(w); }).detach();
  } catch (...) {
    // No thread for the job: unless a kept one has taken it meanwhile, it goes, untouched.
    std::function<void()> dropped;
    {
      const std::lock_guard hold(w.lock);
      const auto it = std::find_if(w.jobs.begin(), w.jobs.end(), [&](const Job& j) { return j.number == number; });
      if (it == w.jobs.end()) return;
      dropped = std::move(it->run);
      w.jobs.erase(it);
    }
    throw;
  }
}

}  // namespace vnk::core
