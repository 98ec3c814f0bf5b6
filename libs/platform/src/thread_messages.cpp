#include "vnk/platform/thread_messages.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace vnk::platform {

// The descriptor is readable exactly while the queue holds messages: a post writes to it when
// the queue was empty, the take that empties the queue reads it back to zero.
struct ThreadQueues::Queue {
  std::mutex m;
  std::deque<ThreadMessage> messages;
  int fd = -1;
  bool closed = false;
  Queue() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Queue() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

void signal_fd(int fd) {
  const std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void drain_fd(int fd) {
  std::uint64_t value = 0;
  while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

}  // namespace

ThreadQueues::ThreadQueues() = default;
ThreadQueues::~ThreadQueues() = default;

std::uint32_t ThreadQueues::open() {
  auto q = std::make_shared<Queue>();
  std::lock_guard l(m_);
  std::uint32_t id = next_++;
  if (next_ == 0) next_ = 1;
  queues_[id] = std::move(q);
  return id;
}

void ThreadQueues::close(std::uint32_t id) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard l(m_);
    auto it = queues_.find(id);
    if (it == queues_.end()) return;
    q = std::move(it->second);
    queues_.erase(it);
  }
  std::lock_guard l(q->m);
  q->closed = true;
  q->messages.clear();
  signal_fd(q->fd);  // wakes a waiter, which then finds the queue closed
}

std::shared_ptr<ThreadQueues::Queue> ThreadQueues::find(std::uint32_t id) {
  std::lock_guard l(m_);
  auto it = queues_.find(id);
  return it == queues_.end() ? nullptr : it->second;
}

bool ThreadQueues::post(std::uint32_t id, const ThreadMessage& m) {
  auto q = find(id);
  if (!q) return false;
  std::lock_guard l(q->m);
  if (q->closed || q->messages.size() >= kThreadQueueLimit) return false;
  if (q->messages.empty()) signal_fd(q->fd);
  q->messages.push_back(m);
  return true;
}

std::optional<ThreadMessage> ThreadQueues::peek(std::uint32_t id) {
  auto q = find(id);
  if (!q) return std::nullopt;
  std::lock_guard l(q->m);
  if (q->messages.empty()) return std::nullopt;
  ThreadMessage m = q->messages.front();
  q->messages.pop_front();
  if (q->messages.empty()) drain_fd(q->fd);
  return m;
}

std::optional<ThreadMessage> ThreadQueues::get(std::uint32_t id) {
  auto q = find(id);
  if (!q) return std::nullopt;
  for (;;) {
    {
      std::lock_guard l(q->m);
      if (q->closed) return std::nullopt;
      if (!q->messages.empty()) {
        ThreadMessage m = q->messages.front();
        q->messages.pop_front();
        if (q->messages.empty()) drain_fd(q->fd);
        return m;
      }
    }
    pollfd p{q->fd, POLLIN, 0};
    (void)::poll(&p, 1, -1);
  }
}

int ThreadQueues::wait_descriptor(std::uint32_t id) {
  auto q = find(id);
  return q ? q->fd : -1;
}

ThreadQueues& thread_queues() {
  // Never destroyed: the program's watcher threads are not joined and may still read their
  // queues while the process exits.
  static ThreadQueues* const queues = new ThreadQueues;
  return *queues;
}

}  // namespace vnk::platform
