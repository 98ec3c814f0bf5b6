#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "vnk/core/error_log.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/thread.hpp"

using namespace vnk::core;

namespace {
fs::path temp_dir(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string("vnk_core_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}
}  // namespace

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  auto dir = temp_dir("atomic");
  auto f = dir / "packs.json";
  ASSERT_TRUE(write_file_atomic(f, "old"));
  ASSERT_TRUE(write_file_atomic(f, "new content"));
  EXPECT_EQ(*read_file(f), "new content");
  // A target that cannot be replaced keeps the old file and removes the temporary.
  fs::create_directories(dir / "d");
  EXPECT_FALSE(write_file_atomic(dir / "d", "x"));
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "lost+found";
  EXPECT_EQ(entries, 2u);  // packs.json and d
  fs::remove_all(dir);
}

TEST(Files, WriteBelowAFolderReplacesTheWholeFileBytesAsTheyAre) {
  auto dir = temp_dir("write_at_bytes");
  auto folder = open_folder(dir);
  ASSERT_TRUE(folder);
  const std::string bytes("a\nb\r\nc\0d", 9);
  ASSERT_TRUE(write_file_at(folder->get(), "f.xml", "a longer old text than the new one"));
  ASSERT_TRUE(write_file_at(folder->get(), "f.xml", bytes));
  EXPECT_EQ(*read_file(dir / "f.xml"), bytes);
  // A folder under the name is refused and left as it is.
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(write_file_at(folder->get(), "sub", "x"));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  folder->reset();
  fs::remove_all(dir);
}

#ifndef _WIN32
// Folder handles, links and FIFOs as POSIX has them.
TEST(Files, WriteBelowAFolderNeverFollowsALinkOrBlocksOnAFifo) {
  auto dir = temp_dir("write_at");
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_TRUE(write_file_at(folder, "f.xml", "longer old text"));
  ASSERT_TRUE(write_file_at(folder, "f.xml", "new"));
  EXPECT_EQ(*read_file(dir / "f.xml"), "new");
  std::ofstream(dir / "target") << "kept";
  fs::create_symlink(dir / "target", dir / "link");
  EXPECT_FALSE(write_file_at(folder, "link", "x"));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_FALSE(write_file_at(folder, "fifo", "x"));
  EXPECT_EQ(*read_file(dir / "target"), "kept");
  ::close(folder);
  fs::remove_all(dir);
}

TEST(Files, AtomicWriteThroughAFixedTemporaryName) {
  auto dir = temp_dir("atomic_fixed");
  const auto f = dir / "h.json";
  std::ofstream(dir / "h.json.tmp") << "a longer leftover of a crash";
  ASSERT_TRUE(write_file_atomic_fixed_temp(f, "new", ".tmp"));
  EXPECT_EQ(*read_file(f), "new");
  EXPECT_FALSE(fs::exists(dir / "h.json.tmp"));
  // A folder or a link under the temporary name fails the write; the old file and the
  // link's target stay.
  fs::create_directory(dir / "h.json.tmp");
  EXPECT_FALSE(write_file_atomic_fixed_temp(f, "newer", ".tmp"));
  fs::remove(dir / "h.json.tmp");
  std::ofstream(dir / "target") << "kept";
  fs::create_symlink(dir / "target", dir / "h.json.tmp");
  EXPECT_FALSE(write_file_atomic_fixed_temp(f, "newer", ".tmp"));
  EXPECT_EQ(*read_file(f), "new");
  EXPECT_EQ(*read_file(dir / "target"), "kept");
  fs::remove_all(dir);
}

#endif

TEST(Files, ErrorTextsCarryTheOsCode) {
  auto r = read_file("/nonexistent/vnk/file");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST(ErrorLog, LineFormatAndSizeRule) {
  auto dir = temp_dir("log");
  auto log = dir / "sub" / "nhat_ky_loi.txt";
  auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
  append_error_log(log, "0.1.24", "một\ndòng", t);
  EXPECT_EQ(*read_file(log), "2023-11-14T22:13:20Z v0.1.24 một\ndòng\n");

  // Exactly at the limit: kept. One byte over: deleted before the next line.
  std::string big(kErrorLogLimit, 'x');
  ASSERT_TRUE(write_file(log, big));
  append_error_log(log, "0.1.24", "a", t);
  EXPECT_GT(fs::file_size(log), kErrorLogLimit);
  append_error_log(log, "0.1.24", "b", t);
  EXPECT_EQ(*read_file(log), "2023-11-14T22:13:20Z v0.1.24 b\n");
  fs::remove_all(dir);
}

TEST(Threads, NamedThreadFaultReachesHookWithNameAndLocation) {
  std::mutex m;
  std::vector<FaultReport> seen;
  set_fault_hook([&](const FaultReport& r) {
    std::lock_guard l(m);
    seen.push_back(r);
  });
  auto t = spawn_thread(std::string("worker"), kDefaultThreadStack, [] { panic("hỏng\r\nrồi"); });
  ASSERT_TRUE(t);
  t->join();
  auto u = spawn_thread(std::nullopt, 0, [] { throw std::runtime_error("plain"); });
  u->join();
  set_fault_hook(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].thread_name, "worker");
  EXPECT_TRUE(seen[0].text.starts_with("panicked at "));
  EXPECT_NE(seen[0].text.find("files_test.cpp:"), std::string::npos);
  EXPECT_TRUE(seen[0].text.ends_with(":\nhỏng\r\nrồi"));
  EXPECT_EQ(seen[1].thread_name, "?");
  EXPECT_TRUE(seen[1].text.ends_with("\nplain"));
}

TEST(Threads, LargeStackIsHonoured) {
  std::atomic<bool> ran{false};
  auto t = spawn_thread(std::nullopt, 8u * 1024 * 1024, [&] {
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = 1;
    ran = true;
  });
  ASSERT_TRUE(t);
  t->join();
  EXPECT_TRUE(ran);
}
