// Opening a named file for reading on Windows: only a regular file, and nothing waits.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>

#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"

using namespace vnk::core;

namespace {

TEST(FilesWindows, OnlyRegularFilesAreOpenedForReadingAndNothingWaits) {
  const fs::path dir = fs::temp_directory_path() / path_from_utf8("vnk_open_regular_" + std::to_string(std::random_device()()));
  fs::create_directories(dir / "folder");
  ASSERT_TRUE(write_file(dir / "file", "text"));
  // A pipe that a server offers: opening its name connects at once; nothing may be read.
  const std::wstring pipe = L"\\\\.\\pipe\\vnk_open_regular_" + std::to_wstring(std::random_device()());
  const HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                           0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  struct Case {
    fs::path path;
    int error;  // 0: opened
  } cases[] = {
      {dir / "file", 0},
      {dir / "folder", EISDIR},
      {dir / "absent", ENOENT},
      {fs::path(pipe), EINVAL},
      {fs::path(L"\\\\.\\NUL"), EINVAL},
  };
  for (const Case& c : cases) {
    auto fd = open_regular_file(c.path);
    EXPECT_EQ(fd ? 0 : fd.error(), c.error) << path_text(c.path);
    EXPECT_EQ(read_file(c.path).has_value(), c.error == 0) << path_text(c.path);
  }
  EXPECT_EQ(read_file(dir / "file").value_or(""), "text");
  ::CloseHandle(server);
  fs::remove_all(dir);
}

// A file another program holds open without sharing: every file call answers the system's
// text for the sharing violation, not the C runtime's wording of its errno value.
TEST(FilesWindows, AFileHeldOpenElsewhereIsReportedInTheSystemsWords) {
  const fs::path dir = fs::temp_directory_path() / path_from_utf8("vnk_sharing_Đội Hình_" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const fs::path file = dir / path_from_utf8("Mùa Giải.json");
  ASSERT_TRUE(write_file(file, "{}"));
  const HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string sharing = windows_error_text(ERROR_SHARING_VIOLATION);
  const auto read = read_file(file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), sharing);
  const auto written = write_file(file, "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), sharing);
  const int fd = open_fd(file, _O_RDONLY);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(os_error_text(errno), sharing);
  // A failure the system did not give keeps the C runtime's text.
  EXPECT_NE(os_error_text(EINVAL).find("(os error 22)"), std::string::npos);
  ::CloseHandle(held);
  EXPECT_EQ(read_file(file).value_or(""), "{}");
  fs::remove_all(dir);
}

}  // namespace

#endif
