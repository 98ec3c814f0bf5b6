/*
 * Sends image requests straight to the scheme handler, without a web view or a server, and checks
 * how the stack size of its threads is chosen. Answers come back through a callback, so the burst
 * test counts them under a mutex and waits on a condition variable. The two tables give the
 * setting as text, with null for an unset variable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

#include "fake_machine.hpp"
#include "images/image_scheme.hpp"
#include "test_env.hpp"
#include "vnk/core/thread.hpp"

using namespace vnk;
using namespace vnk::app;

TEST(ImageScheme, EveryRequestOfABurstIsAnswered) {
  fixtures::ScopedAppFolders env;
  // The service is made once per process and keeps the machine of its first request.
  static platform::FakeMachine fake;
  static const platform::Machine machine = fake.machine();
  constexpr int kRequests = 64;
  std::mutex m;
  std::condition_variable cv;
  int answered = 0;
  std::vector<int> statuses;
  for (int i = 0; i < kRequests; ++i) {
    std::string path = "/face/" + std::to_string(1000 + i);
    serve_scheme_request(env.folders(), machine, shell::SchemeRequest{"vnk://localhost" + path, path, "GET"}, [&](shell::SchemeResponse r) {
      // The lock is held through notify_all, so the waiting test cannot go on and destroy the
      // condition variable while it is still in use.
      std::lock_guard l(m);
      statuses.push_back(r.status);
      ++answered;
      cv.notify_all();
    });
  }
  std::unique_lock l(m);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return answered == kRequests; }));
  // Answers may come in any order; with the same status expected for all 64, the order does not
  // matter.
  EXPECT_EQ(statuses, std::vector<int>(kRequests, 404));
}

// Text that is not entirely digits, or a number too large to hold, gives the default; a valid
// number below the system's minimum is raised to PTHREAD_STACK_MIN.
TEST(ImageScheme, MinimumStackFromTheEnvironment) {
  struct Case {
    const char* value;
    std::size_t want;
  } cases[] = {
      {nullptr, core::kDefaultThreadStack},
      {"4194304", 4194304},
      {"", core::kDefaultThreadStack},
      {"12k", core::kDefaultThreadStack},
      {"-1", core::kDefaultThreadStack},
      {" 4096", core::kDefaultThreadStack},
      {"99999999999999999999999", core::kDefaultThreadStack},
      {"1", static_cast<std::size_t>(PTHREAD_STACK_MIN)},
  };
  for (const auto& c : cases) EXPECT_EQ(min_stack_from(c.value), c.want) << (c.value ? c.value : "(unset)");
}

// Here the default is also the lower bound: 1048576 is a valid setting but is raised to it, while
// 4194304 lies above it and is kept.
TEST(ImageScheme, RequestThreadsHaveTheStackTheImageWorkNeeds) {
  struct Case {
    const char* value;
    std::size_t want;
  } cases[] = {
      {nullptr, core::kDefaultThreadStack},
      {"65536", core::kDefaultThreadStack},
      {"1", core::kDefaultThreadStack},
      {"1048576", core::kDefaultThreadStack},
      {"junk", core::kDefaultThreadStack},
      {"4194304", 4194304},
  };
  for (const auto& c : cases) EXPECT_EQ(request_stack_from(c.value), c.want) << (c.value ? c.value : "(unset)");
}
