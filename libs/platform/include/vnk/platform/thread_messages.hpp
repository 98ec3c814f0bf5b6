// Message queues of threads, by thread id: any thread posts, the owner takes. The ids are
// handed out here; 0 is never one. On Windows a queue is the system's queue of the thread that
// opens it and its id that thread's id: only that thread takes from it, and it has no descriptor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vnk::platform {

struct ThreadMessage {
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  bool operator==(const ThreadMessage&) const = default;
};

inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmHotKey = 0x0312;
inline constexpr std::uint32_t kWmApp = 0x8000;

// A queue holds at most this many messages; a post to a full queue fails.
inline constexpr std::size_t kThreadQueueLimit = 10000;

class ThreadQueues {
 public:
  ThreadQueues();
  ~ThreadQueues();
  ThreadQueues(const ThreadQueues&) = delete;
  ThreadQueues& operator=(const ThreadQueues&) = delete;

  // A new empty queue and the id it is reached by.
  std::uint32_t open();
  // Drops the queue and what waits in it; later posts to the id fail.
  void close(std::uint32_t id);
  // False when no queue has the id or the queue is full.
  bool post(std::uint32_t id, const ThreadMessage& m);
  // Takes the next message without waiting.
  std::optional<ThreadMessage> peek(std::uint32_t id);
  // Waits for the next message; none when the queue is closed or unknown.
  std::optional<ThreadMessage> get(std::uint32_t id);
  // A descriptor that polls readable while the queue holds messages (-1 for an unknown id),
  // for owners that wait on other descriptors too. Valid until the queue is closed.
  int wait_descriptor(std::uint32_t id);

 private:
  struct Queue;
  std::shared_ptr<Queue> find(std::uint32_t id);
  std::mutex m_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Queue>> queues_;
};

// The process's queues.
ThreadQueues& thread_queues();

}  // namespace vnk::platform
