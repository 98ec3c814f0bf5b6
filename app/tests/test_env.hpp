// A fresh folder standing in for LOCALAPPDATA for one test, removed afterwards, and the
// program's folders under it.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "program/build_info.hpp"
#include "vnk/platform/program_folders.hpp"

namespace vnk::fixtures {

class ScopedAppFolders {
 public:
  ScopedAppFolders() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("vnk_app_" + std::string(info ? info->name() : "t") + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    folders_ = {root_, root_ / std::string(app::kAppIdentifier), root_ / std::string(app::kProductName)};
  }
  ~ScopedAppFolders() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // LOCALAPPDATA of the test.
  const std::filesystem::path& root() const { return root_; }
  const platform::ProgramFolders& folders() const { return folders_; }
  const std::filesystem::path& app_data() const { return folders_.app_data; }

 private:
  std::filesystem::path root_;
  platform::ProgramFolders folders_;
};

}  // namespace vnk::fixtures
