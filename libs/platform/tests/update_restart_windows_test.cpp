// An update's installer replacing the program's file under Wine: a stand-in installer that
// fails while the file is in use, and a stand-in program that starts it and makes way for it
// through the program's own installer start and restart.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"

namespace {

namespace fs = std::filesystem;
using vnk::core::path_text;

fs::path next_to_this_test(const wchar_t* name) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).parent_path() / name;
}

std::optional<std::string> wait_for_answer(const fs::path& file, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (auto text = vnk::core::read_file(file); text && !text->empty()) return *text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

struct UpdateFolders {
  fs::path root = fs::temp_directory_path() / vnk::core::path_from_utf8("vnk-update-" + std::to_string(::GetCurrentProcessId()));
  fs::path program = root / L"Đội Hình" / L"vantora.exe";
  fs::path fresh = root / L"new.exe";
  fs::path helper = root / L"helper";
  fs::path out = root / L"started.txt";
  fs::path result = root / L"result.txt";
  fs::path installer = next_to_this_test(L"vnk_stand_in_installer.exe");

  UpdateFolders() {
    fs::remove_all(root);
    fs::create_directories(program.parent_path());
    fs::create_directories(helper);
    fs::copy_file(next_to_this_test(L"vnk_stand_in_program.exe"), program);
    // The new version: the same program, a longer file.
    std::string bytes = vnk::core::read_file(program).value();
    bytes.append(4096, 'x');
    EXPECT_TRUE(vnk::core::write_file(fresh, bytes));
  }
  ~UpdateFolders() {
    std::error_code ec;
    for (int i = 0; i < 50 && fs::exists(root, ec); ++i) {
      fs::remove_all(root, ec);
      if (ec) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  void start(std::vector<std::string> args) const {
    vnk::platform::StartRequest request{.program = path_text(program), .args = std::move(args)};
    request.no_window = true;
    ASSERT_TRUE(vnk::platform::system_command_starter().start(request));
  }
};

// The control: while a process runs from the program's file, the stand-in installer cannot
// replace it.
TEST(WindowsUpdateRestart, TheStandInInstallerFailsWhileTheProgramRuns) {
  UpdateFolders f;
  f.start({"hold", "8000"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  vnk::platform::StartRequest installer{.program = path_text(f.installer),
                                        .args = {path_text(f.fresh), path_text(f.program), path_text(f.result)}};
  ASSERT_TRUE(vnk::platform::system_command_starter().start(installer));
  EXPECT_EQ(wait_for_answer(f.result, std::chrono::seconds(30)), "locked");
}

// The program starts the installer, ends, and its copy in the helper folder starts the new
// version once the installer has replaced the file.
TEST(WindowsUpdateRestart, TheInstallerReplacesTheProgramAndTheNewVersionStarts) {
  UpdateFolders f;
  f.start({"update", path_text(f.installer), path_text(f.fresh), path_text(f.helper), path_text(f.out),
           path_text(f.result)});
  const auto started = wait_for_answer(f.out, std::chrono::seconds(60));
  EXPECT_EQ(vnk::core::read_file(f.result).value_or(""), "replaced");
  ASSERT_TRUE(started);
  EXPECT_EQ(*started, std::to_string(fs::file_size(f.fresh)));
  EXPECT_EQ(fs::file_size(f.program), fs::file_size(f.fresh));
  EXPECT_TRUE(fs::exists(f.helper / L"vantora-restart.exe"));
}

}  // namespace

#endif
