/*
 * Runs jobs on a growing and shrinking set of worker threads and turns a job's fault into answer
 * text. spawn_task queues a job in the one process-wide pool, where workers take jobs in the order
 * they were queued; the queue and the thread counts are shared under one mutex.
 */
#include "program/runtime.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::app {
namespace {

// Threads are added while every worker is busy and leave after a while without work.
class Pool {
 public:
  std::uint64_t submit(std::function<void(std::uint64_t)> job) {
    std::unique_lock l(m_);
    std::uint64_t id = ++next_id_;
    queue_.emplace_back(id, std::move(job));
    if (idle_ == 0) {
      // Counted before the thread starts, and taken back if it cannot start. The job stays queued
      // then, for a busy worker to take later; with no worker left nobody would run it, hence the
      // panic.
      ++threads_;
      auto t = core::spawn_thread(std::string("vnk-worker"), 8u * 1024 * 1024, [this] { work(); });
      if (!t) {
        --threads_;
        if (threads_ == 0) core::panic(t.error());
      }
    } else {
      cv_.notify_one();
    }
    return id;
  }

 private:
  void work() {
    std::unique_lock l(m_);
    for (;;) {
      ++idle_;
      // The condition is tested before waiting, so a new worker takes the job it was started for
      // at once. The wait releases the lock, and after ten seconds without work the thread leaves.
      bool got = cv_.wait_for(l, std::chrono::seconds(10), [&] { return !queue_.empty(); });
      --idle_;
      if (!got) {
        --threads_;
        return;
      }
      auto [id, job] = std::move(queue_.front());
      queue_.pop_front();
      // Jobs run unlocked, so they can run in parallel and may submit further jobs.
      l.unlock();
      try {
        job(id);
      } catch (...) {
        // Catching here keeps the worker alive and threads_ correct after a job fails.
        core::report_fault(std::current_exception());
      }
      l.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::pair<std::uint64_t, std::function<void(std::uint64_t)>>> queue_;
  std::uint64_t next_id_ = 0;
  int idle_ = 0;
  int threads_ = 0;
};

Pool& pool() {
  static Pool* p = new Pool();  // lives until the process ends
  return *p;
}

}  // namespace

std::uint64_t spawn_task(std::function<void(std::uint64_t)> job) { return pool().submit(std::move(job)); }

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char32_t c : core::utf8_to_u32(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        else
          core::append_utf8(out, c);
    }
  }
  return out + "\"";
}

std::string job_fault_text(std::uint64_t job, std::exception_ptr fault) {
  auto msg = core::fault_message(fault);
  if (!msg) return fmt::format("task {} panicked", job);
  return fmt::format("task {} panicked with message {}", job, debug_quoted(*msg));
}

}  // namespace vnk::app
