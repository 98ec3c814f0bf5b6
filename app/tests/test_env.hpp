// A fresh LOCALAPPDATA for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vnk::fixtures {

class ScopedLocalAppData {
 public:
  ScopedLocalAppData() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("vnk_app_" + std::string(info ? info->name() : "t") + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    if (const char* old = std::getenv("LOCALAPPDATA")) old_ = old;
    ::setenv("LOCALAPPDATA", root_.c_str(), 1);
  }
  ~ScopedLocalAppData() {
    if (old_)
      ::setenv("LOCALAPPDATA", old_->c_str(), 1);
    else
      ::unsetenv("LOCALAPPDATA");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::optional<std::string> old_;
};

}  // namespace vnk::fixtures
