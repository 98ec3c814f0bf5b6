// Processes on Windows: the running test itself in the Toolhelp list, and arguments handed to
// a child through the one quoting routine coming back whole.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"
#include "vnk/platform/process_list.hpp"
#include "module_snapshot_windows.hpp"

using namespace vnk::platform;

namespace {

TEST(WindowsProcesses, ListHoldsThisProgramByName) {
  const auto list = system_process_list().processes();
  const auto self = std::find_if(list.begin(), list.end(), [](const ProcessEntry& e) { return e.pid == ::GetCurrentProcessId(); });
  ASSERT_NE(self, list.end());
  EXPECT_TRUE(vnk::core::ascii_iequals(self->image_name, "vnk_platform_tests.exe")) << self->image_name;
}

namespace fs = std::filesystem;

// Finds the helper program next to the running test, whatever the working folder is. The call
// returns the number of characters written, and resizing to it cuts off the unused rest of the
// buffer.
fs::path beside_this_program(const wchar_t* name) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).parent_path() / name;
}

TEST(WindowsProcesses, AChildIsListedWithThisProgramAsItsParent) {
  // Quoted because the path may contain spaces. It is a string of its own because CreateProcessW
  // may write into the command line it is given.
  std::wstring line = L"\"" + beside_this_program(L"vnk_echo_args.exe").wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // Started suspended, the child runs none of its code and so cannot exit before the list is
  // taken.
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &child));
  // Taken while the child still exists. The checks wait until it has been ended and its handles
  // closed, so a failed one leaves nothing behind.
  const auto list = system_process_list().processes();
  ::TerminateProcess(child.hProcess, 0);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  const auto listed =
      std::find_if(list.begin(), list.end(), [&](const ProcessEntry& e) { return e.pid == child.dwProcessId; });
  ASSERT_NE(listed, list.end());
  EXPECT_EQ(listed->parent_pid, ::GetCurrentProcessId());
}

// The child is a real process: its answer is waited for, up to a bound.
std::optional<std::string> wait_for_file(const fs::path& file) {
  // 1,500 tries with 20 ms between them make a limit of about 30 seconds, after which the answer
  // is empty.
  for (int i = 0; i < 1500; ++i) {
    if (auto text = vnk::core::read_file(file)) return *text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

TEST(WindowsProcesses, ArgumentsReachTheChildWhole) {
  const std::vector<std::string> args = {
      "plain", "two words", "", "tab\there", "quote\"inside", "trailing\\", "C:\\Program Files\\FC 27\\",
      "back\\\"slash", "\"", "Đội bóng", "a\\\\b c",
  };
  const fs::path out = fs::temp_directory_path() / vnk::core::path_from_utf8("vnk-echo-" + std::to_string(::GetCurrentProcessId()));
  // A file left by an earlier process with the same number would be taken for the child's answer.
  fs::remove(out);
  StartRequest request{.program = vnk::core::path_text(beside_this_program(L"vnk_echo_args.exe"))};
  request.args.push_back(vnk::core::path_text(out));
  request.args.insert(request.args.end(), args.begin(), args.end());
  request.no_window = true;
  ASSERT_TRUE(system_command_starter().start(request));
  const auto text = wait_for_file(out);
  ASSERT_TRUE(text);
  std::string expected;
  // A null byte ends each argument, which keeps empty ones and those with spaces distinct. The
  // output path, passed first, is not part of the answer.
  for (const auto& a : args) expected += a + '\0';
  EXPECT_EQ(*text, expected);
  fs::remove(out);
}

TEST(WindowsProcesses, MissingProgramGivesTheSystemText) {
  const auto r = system_command_starter().start({.program = "C:\\no such folder\\none.exe"});
  ASSERT_FALSE(r);
  // File or path not found, as the system words it.
  EXPECT_TRUE(r.error().ends_with("(os error 2)") || r.error().ends_with("(os error 3)")) << r.error();
  // The ending alone has 13 characters, so a longer text must also carry the system's words.
  EXPECT_GT(r.error().size(), std::string_view(" (os error 2)").size());
}

// A program named without a folder is the system's: a file of that name beside the running
// program or in the working folder is never started in its place.
TEST(WindowsProcesses, BareNamesStartFromTheWindowsFolderOnly) {
  const fs::path beside = beside_this_program(L"vnk_echo_args.exe");
  // Shows that the helper is there to be found, so the refusal below comes from the rule for bare
  // names and not from a missing file.
  ASSERT_TRUE(fs::exists(beside));
  const fs::path out = fs::temp_directory_path() / vnk::core::path_from_utf8("vnk-bare-" + std::to_string(::GetCurrentProcessId()));
  fs::remove(out);
  StartRequest request{.program = "vnk_echo_args.exe", .args = {vnk::core::path_text(out)}};
  request.working_dir = beside.parent_path();
  request.no_window = true;
  EXPECT_FALSE(system_command_starter().start(request));
  // Leaves a wrongly started child time to write its file, which would otherwise appear only after
  // the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(out));
  fs::remove(out);

  std::wstring windows(MAX_PATH, L'\0');
  windows.resize(::GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size())));
  EXPECT_EQ(windows_program_file("explorer.exe"), fs::path(windows) / L"explorer.exe");
  // A name that already has a folder is returned unchanged.
  EXPECT_EQ(windows_program_file("C:\\Games\\x.exe"), fs::path(L"C:\\Games\\x.exe"));
}

TEST(WindowsProcesses, AModuleSnapshotIsTakenAgainWhileTheProcessIsStarting) {
  using namespace std::chrono_literals;
  // An invented value that is only compared, never used or closed as a handle.
  const HANDLE taken = reinterpret_cast<HANDLE>(0x1234);
  struct Case {
    std::vector<DWORD> failures;  // one per failing try, then success
    int tries;
    bool got;
    std::size_t calls;
  };
  // A bad length or a partial copy is tried again: two such failures and a success make three
  // calls, and three failures with three tries allowed give up. Other errors end it at once, even
  // with tries left, so access denied takes one call and an invalid parameter after a bad length
  // takes two.
  const Case cases[] = {
      {{}, 5, true, 1},
      {{ERROR_BAD_LENGTH, ERROR_PARTIAL_COPY}, 5, true, 3},
      {{ERROR_PARTIAL_COPY, ERROR_PARTIAL_COPY, ERROR_PARTIAL_COPY}, 3, false, 3},
      {{ERROR_ACCESS_DENIED}, 5, false, 1},
      {{ERROR_BAD_LENGTH, ERROR_INVALID_PARAMETER}, 5, false, 2},
  };
  for (const Case& c : cases) {
    std::size_t calls = 0;
    const HANDLE h = vnk::platform::take_module_snapshot(
        [&] {
          // Acts as the system's snapshot call does, giving the invalid handle with the reason in
          // the thread's last error. The error is set directly before returning so that nothing in
          // between can change it.
          if (calls < c.failures.size()) {
            ::SetLastError(c.failures[calls++]);
            return INVALID_HANDLE_VALUE;
          }
          ++calls;
          return taken;
        },
        c.tries, 1ms);
    EXPECT_EQ(h == taken, c.got) << calls;
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace

#endif
