// Thread message queues on Windows: the queue of a thread is the system's own, its id the
// thread's id. Posts go through PostThreadMessageW from any thread; only the owner takes
// messages (PeekMessageW / GetMessageW), and window messages it meets on the way are
// dispatched to their windows.
#ifdef _WIN32

#include <windows.h>

#include <atomic>

#include "vnk/platform/thread_messages.hpp"

namespace vnk::platform {

struct ThreadQueues::Queue {
  std::atomic<bool> closed{false};
};

namespace {

ThreadMessage message_of(const MSG& msg) {
  return {msg.message, static_cast<std::uint64_t>(msg.wParam), static_cast<std::int64_t>(msg.lParam)};
}

bool owned_by_caller(std::uint32_t id) { return id == ::GetCurrentThreadId(); }

}  // namespace

ThreadQueues::ThreadQueues() = default;
ThreadQueues::~ThreadQueues() = default;

// The system makes a thread's queue at its first user32 call that needs one; the peek makes
// it now, so nothing posted after the id is handed out is lost.
std::uint32_t ThreadQueues::open() {
  MSG msg;
  (void)::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  const std::uint32_t id = ::GetCurrentThreadId();
  std::lock_guard l(m_);
  auto& q = queues_[id];
  if (!q || q->closed) q = std::make_shared<Queue>();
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
  q->closed = true;
  if (owned_by_caller(id)) {
    MSG msg;
    while (::PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
    }
  } else {
    (void)::PostThreadMessageW(id, WM_NULL, 0, 0);  // wakes the owner, which finds the queue closed
  }
}

std::shared_ptr<ThreadQueues::Queue> ThreadQueues::find(std::uint32_t id) {
  std::lock_guard l(m_);
  auto it = queues_.find(id);
  return it == queues_.end() ? nullptr : it->second;
}

bool ThreadQueues::post(std::uint32_t id, const ThreadMessage& m) {
  auto q = find(id);
  if (!q || q->closed) return false;
  return ::PostThreadMessageW(id, m.message, static_cast<WPARAM>(m.wparam), static_cast<LPARAM>(m.lparam)) != 0;
}

namespace {

// The owner's next thread message, window messages on the way dispatched to their windows;
// none once the queue is closed, or when nothing waits and `wait` is false.
std::optional<ThreadMessage> take(const std::atomic<bool>& closed, bool wait) {
  MSG msg;
  while (!closed) {
    // GetMessageW gives 0 for WM_QUIT, which is handed over like any other message, and -1
    // for a failure.
    const BOOL r = wait ? ::GetMessageW(&msg, nullptr, 0, 0) : ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    if (r == -1 || (!wait && !r)) return std::nullopt;
    if (msg.hwnd) {
      ::DispatchMessageW(&msg);
      continue;
    }
    if (closed) break;
    return message_of(msg);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ThreadMessage> ThreadQueues::peek(std::uint32_t id) {
  auto q = find(id);
  if (!q || !owned_by_caller(id)) return std::nullopt;
  return take(q->closed, false);
}

std::optional<ThreadMessage> ThreadQueues::get(std::uint32_t id) {
  auto q = find(id);
  if (!q || !owned_by_caller(id)) return std::nullopt;
  return take(q->closed, true);
}

// The system's queues are waited on by the message calls alone, never through a descriptor.
int ThreadQueues::wait_descriptor(std::uint32_t) { return -1; }

ThreadQueues& thread_queues() {
  static ThreadQueues queues;
  return queues;
}

}  // namespace vnk::platform

#endif
