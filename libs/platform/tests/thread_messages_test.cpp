/*
 * Checks that message queues opened from one ThreadQueues object keep their messages apart and in
 * order, and that a queue's wait descriptor polls readable while messages remain. Posts and takes
 * on unknown, full or closed queues must come back with a refusal. The last test uses a second
 * thread to post to a queue and then close it under a waiting get.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

#include "vnk/platform/thread_messages.hpp"

using namespace vnk::platform;

namespace {

// The zero timeout makes poll answer at once, so this reports the present state without waiting.
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

}  // namespace

TEST(ThreadQueues, PostPeekAndGetInOrderPerQueue) {
  ThreadQueues q;
  const std::uint32_t a = q.open(), b = q.open();
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_FALSE(readable(q.wait_descriptor(a)));
  EXPECT_EQ(q.peek(a), std::nullopt);
  ASSERT_TRUE(q.post(a, {kWmApp + 1, 0, 0}));
  ASSERT_TRUE(q.post(a, {kWmHotKey, 2, 0}));
  ASSERT_TRUE(q.post(b, {kWmQuit, 0, 0}));
  EXPECT_TRUE(readable(q.wait_descriptor(a)));
  EXPECT_EQ(q.peek(a), (ThreadMessage{kWmApp + 1, 0, 0}));
  // The peek took the first of two messages; the second keeps the descriptor readable.
  EXPECT_TRUE(readable(q.wait_descriptor(a)));
  EXPECT_EQ(q.get(a), (ThreadMessage{kWmHotKey, 2, 0}));
  EXPECT_FALSE(readable(q.wait_descriptor(a)));
  EXPECT_EQ(q.get(b), (ThreadMessage{kWmQuit, 0, 0}));
}

TEST(ThreadQueues, UnknownClosedAndFullQueuesRefusePosts) {
  ThreadQueues q;
  EXPECT_FALSE(q.post(77, {kWmQuit, 0, 0}));
  EXPECT_EQ(q.get(77), std::nullopt);
  EXPECT_EQ(q.wait_descriptor(77), -1);
  const std::uint32_t id = q.open();
  // Each message carries its number in wparam, so the peek below can show that the oldest, 0,
  // leaves first and frees one place.
  for (std::size_t i = 0; i < kThreadQueueLimit; ++i) ASSERT_TRUE(q.post(id, {kWmApp, i, 0}));
  EXPECT_FALSE(q.post(id, {kWmApp, 0, 0}));
  EXPECT_EQ(q.peek(id)->wparam, 0u);
  EXPECT_TRUE(q.post(id, {kWmApp, 0, 0}));
  q.close(id);
  EXPECT_FALSE(q.post(id, {kWmQuit, 0, 0}));
  EXPECT_EQ(q.peek(id), std::nullopt);
}

TEST(ThreadQueues, GetWaitsForAPostAndEndsWhenTheQueueCloses) {
  ThreadQueues q;
  const std::uint32_t id = q.open();
  // The post may land before or after get starts waiting; both orders must deliver it.
  std::thread poster([&] { q.post(id, {kWmApp + 2, 0, 0}); });
  EXPECT_EQ(q.get(id), (ThreadMessage{kWmApp + 2, 0, 0}));
  poster.join();
  std::thread closer([&] { q.close(id); });
  EXPECT_EQ(q.get(id), std::nullopt);
  closer.join();
}
