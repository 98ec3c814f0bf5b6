// Thread queues on Windows: the system's queue of the thread that opens one, posted to by
// any thread and taken by its owner alone.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <thread>

#include "vnk/platform/thread_messages.hpp"

using namespace vnk::platform;

namespace {

// Runs `body` on a thread of its own with a queue opened there, then closes it.
template <class Body>
void on_queue_thread(ThreadQueues& q, Body body) {
  std::thread t([&] {
    const std::uint32_t id = q.open();
    body(id);
    q.close(id);
  });
  t.join();
}

TEST(ThreadQueuesWindows, PostedMessagesArriveInOrderAndPeekDoesNotWait) {
  ThreadQueues q;
  on_queue_thread(q, [&](std::uint32_t id) {
    EXPECT_EQ(id, ::GetCurrentThreadId());
    EXPECT_EQ(q.open(), id);  // the thread has one queue
    EXPECT_EQ(q.wait_descriptor(id), -1);
    EXPECT_EQ(q.peek(id), std::nullopt);
    // Posted from another thread, WM_QUIT among them: it is a message like the others.
    std::thread([&] {
      EXPECT_TRUE(q.post(id, {kWmApp + 1, 7, -3}));
      EXPECT_TRUE(q.post(id, {kWmApp + 2, 0, 0}));
      EXPECT_TRUE(q.post(id, {kWmQuit, 5, 0}));
      // Only the owner takes: another thread finds nothing, and takes nothing away.
      EXPECT_EQ(q.peek(id), std::nullopt);
      EXPECT_EQ(q.get(id), std::nullopt);
    }).join();
    EXPECT_EQ(q.peek(id), (ThreadMessage{kWmApp + 1, 7, -3}));
    EXPECT_EQ(q.get(id), (ThreadMessage{kWmApp + 2, 0, 0}));
    EXPECT_EQ(q.get(id), (ThreadMessage{kWmQuit, 5, 0}));
    EXPECT_EQ(q.peek(id), std::nullopt);
  });
}

TEST(ThreadQueuesWindows, UnknownAndClosedQueuesRefusePosts) {
  ThreadQueues q;
  std::uint32_t gone = 0;
  on_queue_thread(q, [&](std::uint32_t id) {
    gone = id;
    ASSERT_TRUE(q.post(id, {kWmApp, 1, 0}));
  });
  // Closed by its owner, with a message still in it.
  EXPECT_FALSE(q.post(gone, {kWmApp, 2, 0}));
  EXPECT_EQ(q.get(gone), std::nullopt);
  // A thread that never opened a queue here, though the system would take the post.
  EXPECT_FALSE(q.post(::GetCurrentThreadId(), {kWmApp, 3, 0}));
  EXPECT_EQ(q.peek(::GetCurrentThreadId()), std::nullopt);
}

TEST(ThreadQueuesWindows, GetWaitsForAPostAndEndsWhenAnotherThreadClosesTheQueue) {
  ThreadQueues q;
  std::promise<std::uint32_t> opened;
  std::future<std::uint32_t> id_of = opened.get_future();
  std::promise<void> took;
  std::optional<ThreadMessage> first, after_close;
  std::thread owner([&] {
    const std::uint32_t id = q.open();
    opened.set_value(id);
    first = q.get(id);
    took.set_value();
    after_close = q.get(id);
  });
  const std::uint32_t id = id_of.get();
  ASSERT_TRUE(q.post(id, {kWmApp + 3, 0, 0}));
  took.get_future().wait();
  // The close wakes the owner from its wait, or finds it before it waits.
  q.close(id);
  owner.join();
  EXPECT_EQ(first, (ThreadMessage{kWmApp + 3, 0, 0}));
  EXPECT_EQ(after_close, std::nullopt);
}

}  // namespace

#endif
