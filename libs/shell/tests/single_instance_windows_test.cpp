// The single-instance guard on Windows: the first start holds it, a later one hands over its
// arguments and working folder and ends, and the guard is free again once dropped.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>

#include "vnk/shell/single_instance.hpp"
#include "vnk/core/files.hpp"

namespace vnk::shell {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstanceWindows, SecondStartIsHandedToTheFirst) {
  const fs::path dir = fs::temp_directory_path() / vnk::core::path_from_utf8("vnk_instance_" + std::to_string(std::random_device()()));
  {
    auto first = SingleInstanceGuard::acquire(dir, {"vantora.exe"}, "C:\\");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->first, SingleInstanceGuard::Outcome::First);
    std::promise<std::pair<std::vector<std::string>, std::string>> received;
    first->second->serve([&](std::vector<std::string> args, std::string cwd) {
      received.set_value({std::move(args), std::move(cwd)});
    });

    const std::vector<std::string> args{"vantora.exe", "D:\\Gói mod", "--x"};
    auto second = SingleInstanceGuard::acquire(dir, args, "D:\\Trò chơi");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, SingleInstanceGuard::Outcome::HandedOver);
    EXPECT_EQ(second->second, nullptr);
    auto got = received.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto [seen_args, seen_cwd] = got.get();
    EXPECT_EQ(seen_args, args);
    EXPECT_EQ(seen_cwd, "D:\\Trò chơi");

    // Another folder is another guard.
    auto elsewhere = SingleInstanceGuard::acquire(dir / "other", {}, "");
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->first, SingleInstanceGuard::Outcome::First);
  }
  auto again = SingleInstanceGuard::acquire(dir, {}, "");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->first, SingleInstanceGuard::Outcome::First);
  again->second.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vnk::shell

#endif
