/*
 * Exercises the file helpers on real files, then the error log and the spawned threads with their
 * fault hook. The file tests work in a folder of their own under the system's temporary directory,
 * emptied before use and deleted at the end; a failed ASSERT returns early and leaves it behind.
 * Atomic writes are checked from both sides: the target holds the old or the new text whole, and
 * no temporary name remains beside it. Tests that need links, FIFOs or fork are compiled only
 * outside Windows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "vnk/core/error_log.hpp"
#include "vnk/core/fd_io.hpp"
#ifdef _WIN32
#include <windows.h>
#endif
#include "vnk/core/file_stamp.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/thread.hpp"

using namespace vnk::core;

namespace {
fs::path temp_dir(const char* name) {
  // The process id keeps runs at the same time apart, and the name keeps tests of one run apart,
  // so a new test needs a name no other test uses.
  fs::path p = fs::temp_directory_path() / path_from_utf8(std::string("vnk_core_") + name + "_" + std::to_string(::getpid()));
  // Process ids are reused, so a folder from an aborted run may already stand here. Removing a
  // path that does not exist is no error.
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
  // Adds 1 for each name that counts. The file and the folder d give 2, so a temporary left by the
  // refused write would give 3.
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "lost+found";
  EXPECT_EQ(entries, 2u);  // packs.json and d
  fs::remove_all(dir);
}

TEST(Files, WriteBelowAFolderReplacesTheWholeFileBytesAsTheyAre) {
  auto dir = temp_dir("write_at_bytes");
  auto folder = open_folder(dir);
  ASSERT_TRUE(folder);
  // The explicit length keeps the zero inside the text. The literal has eight characters, so the
  // ninth byte is its terminating zero, and the file must hold both zeros. The lone \n would also
  // show a text-mode write, which makes it \r\n on Windows.
  const std::string bytes("a\nb\r\nc\0d", 9);
  // Longer than the nine bytes that follow, so a write in place without truncation would leave a
  // tail of this text.
  ASSERT_TRUE(write_file_atomic_at(folder->get(), "f.xml", "a longer old text than the new one"));
  ASSERT_TRUE(write_file_atomic_at(folder->get(), "f.xml", bytes));
  EXPECT_EQ(*read_file(dir / "f.xml"), bytes);
  // A folder under the name is refused and left as it is; no temporary file stays behind.
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(write_file_atomic_at(folder->get(), "sub", "x"));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(path_text(e.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f.xml", "sub"}));
  // The handle is closed before the folder is deleted, since on Windows an open handle can keep a
  // folder from going away.
  folder->reset();
  fs::remove_all(dir);
}

// The names fix what counts as a leftover: the file's own name, then .tmp., then exactly six
// letters or digits. AbC12 has five, AbC1234 has seven, and AbC12- has six with a hyphen among
// them.
TEST(Files, StaleTemporariesOfAStateFileAreRemoved) {
  auto dir = temp_dir("stale");
  const fs::path f = dir / "settings.json";
  ASSERT_TRUE(write_file(f, "{}"));
  struct Case {
    const char* name;
    bool removed;
  } cases[] = {
      {"settings.json.tmp.AbC123", true},   // what a write cut short leaves
      {"settings.json.tmp.zzzzzz", true},
      {"settings.json.tmp.AbC12", false},   // not a name the writer makes
      {"settings.json.tmp.AbC1234", false},
      {"settings.json.tmp.AbC12-", false},
      {"settings.json.bak.AbC123", false},
      {"packs.json.tmp.AbC123", false},     // another file's
      {"settings.json.tmp", false},
  };
  for (const Case& c : cases) ASSERT_TRUE(write_file(dir / path_from_utf8(c.name), "left"));
  // "Folder" has six letters, so the name itself fits the pattern and only the kind of entry keeps
  // it from being removed. The link below is named LinkAa for the same reason.
  fs::create_directory(dir / "settings.json.tmp.Folder");
#ifndef _WIN32
  // A link under such a name stays, and what it leads to.
  ASSERT_TRUE(write_file(dir / "target", "kept"));
  fs::create_symlink(dir / "target", dir / "settings.json.tmp.LinkAa");
#endif
  // Two entries, AbC123 and zzzzzz; what is skipped is not counted.
  EXPECT_EQ(remove_stale_temporaries(f), 2u);
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink(dir / "settings.json.tmp.LinkAa"));
  EXPECT_EQ(*read_file(dir / "target"), "kept");
#endif
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / path_from_utf8(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir / "settings.json.tmp.Folder"));
  EXPECT_EQ(*read_file(f), "{}");
  fs::remove_all(dir);
}

TEST(Files, AtomicWriteThroughAFixedTemporaryName) {
  auto dir = temp_dir("atomic_fixed");
  const auto f = dir / "h.json";
  // The suffix is added to the whole file name, so h.json with .tmp gives this path. The leftover
  // is longer than "new", so reusing it without emptying it would show in the result.
  ASSERT_TRUE(write_file(dir / "h.json.tmp", "a longer leftover of a crash"));
  ASSERT_TRUE(write_file_atomic_fixed_temp(f, "new", ".tmp"));
  EXPECT_EQ(*read_file(f), "new");
  EXPECT_FALSE(fs::exists(dir / "h.json.tmp"));
  // An empty folder under the temporary name goes too.
  fs::create_directory(dir / "h.json.tmp");
  ASSERT_TRUE(write_file_atomic_fixed_temp(f, "newer", ".tmp"));
  EXPECT_EQ(*read_file(f), "newer");
  EXPECT_FALSE(fs::exists(dir / "h.json.tmp"));
  // A folder with something in it stays, and the old file with it.
  fs::create_directories(dir / "h.json.tmp" / "inside");
  // The temporary name cannot be freed without deleting what is inside the folder, so the write
  // gives up before the target is touched.
  EXPECT_FALSE(write_file_atomic_fixed_temp(f, "newest", ".tmp"));
  EXPECT_TRUE(fs::is_directory(dir / "h.json.tmp" / "inside"));
  EXPECT_EQ(*read_file(f), "newer");
  fs::remove_all(dir);
}

#ifndef _WIN32
// Folder handles, links and FIFOs as POSIX has them.
TEST(Files, WriteBelowAFolderNeverFollowsALinkOrBlocksOnAFifo) {
  // The handle here is a plain descriptor, opened directly and closed by hand at the end.
  auto dir = temp_dir("write_at");
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_TRUE(write_file_atomic_at(folder, "f.xml", "longer old text"));
  ASSERT_TRUE(write_file_atomic_at(folder, "f.xml", "new"));
  EXPECT_EQ(*read_file(dir / "f.xml"), "new");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read.
  std::ofstream(dir / "target") << "kept";
  fs::create_symlink(dir / "target", dir / "link");
  // The link is refused, not replaced: it must still be a link afterwards, and its target must
  // keep its text.
  EXPECT_FALSE(write_file_atomic_at(folder, "link", "x"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  // Opening a FIFO for writing normally waits until a reader comes, and none ever does here. A
  // regression would show as a test that hangs.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  EXPECT_FALSE(write_file_atomic_at(folder, "fifo", "x"));
  EXPECT_EQ(*read_file(dir / "target"), "kept");
  ::close(folder);
  fs::remove_all(dir);
}

TEST(Files, KilledWriteBelowAFolderLeavesTheOldOrTheNewTextWhole) {
  auto dir = temp_dir("write_at_kill");
  // Both texts have the same length but differ in every byte, so a cut or mixed file equals
  // neither. Their size makes it likelier that the kill lands inside a write.
  const std::string old_text(256 * 1024, 'o');
  const std::string new_text(256 * 1024, 'n');
  {
    auto folder = open_folder(dir);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(write_file_atomic_at(folder->get(), "f.xml", old_text));
  }
  // A child rewrites the file without pause and is killed at some point of a write.
  for (int round = 0; round < 5; ++round) {
    // The parent waits 20 ms in the first round and 7 ms more in each later one, up to 48 ms, so
    // the kills fall at different points of the child's work.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto folder = open_folder(dir);
      // The loop has no exit, so the child never returns into the test runner. It starts with the
      // new text at i = 0 and then alternates. SIGKILL cannot be caught, so no cleanup runs in the
      // child.
      for (int i = 0;; ++i) (void)write_file_atomic_at(folder->get(), "f.xml", i % 2 ? old_text : new_text);
    }
    ::usleep(20000 + round * 7000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // A file that is gone reads as "<missing>", which equals neither text and so fails the check
    // below.
    const std::string now = read_file(dir / "f.xml").value_or("<missing>");
    EXPECT_TRUE(now == old_text || now == new_text) << "round " << round << ": " << now.size() << " bytes";
  }
  // Also clears temporaries that the killed writes may have left; this test does not count them.
  fs::remove_all(dir);
}

TEST(Files, AtomicWriteThroughAFixedTemporaryNameNeverFollowsALink) {
  auto dir = temp_dir("atomic_fixed_links");
  const auto f = dir / "h.json";
  // Whatever stands under the temporary name goes by itself, never followed, and the write
  // goes through: a link (its target stays as it was), a dangling link, a FIFO.
  std::ofstream(dir / "target") << "kept";
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link", [&] { fs::create_symlink(dir / "target", dir / "h.json.tmp"); }},
      {"a dangling link", [&] { fs::create_symlink(dir / "absent", dir / "h.json.tmp"); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((dir / "h.json.tmp").c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    // Planting works only if the previous round freed the temporary name, because creating a link
    // over an existing entry throws. A failed ASSERT in the FIFO case leaves only the lambda, so
    // the write below still runs.
    c.plant();
    // The case's own label is the text written, so reading it back proves that this round's write
    // arrived.
    ASSERT_TRUE(write_file_atomic_fixed_temp(f, c.what, ".tmp")) << c.what;
    EXPECT_EQ(*read_file(f), c.what);
    // symlink_status looks at the entry itself. A plain exists on the path would follow a dangling
    // link and report nothing there, although the link remained.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "h.json.tmp"))) << c.what;
    EXPECT_EQ(*read_file(dir / "target"), "kept") << c.what;
    // Opening the dangling link for writing would have created this file.
    EXPECT_FALSE(fs::exists(dir / "absent")) << c.what;
  }
  fs::remove_all(dir);
}

TEST(Files, OnlyRegularFilesAreOpenedForReadingAndNothingWaits) {
  auto dir = temp_dir("open_regular");
  std::ofstream(dir / "file") << "text";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "link-to-file");
  // Reading this device never reaches an end, so it must be refused at opening. The FIFO has no
  // writer, so a blocking open of it would wait for good.
  fs::create_symlink("/dev/zero", dir / "link-to-device");
  fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
  fs::create_symlink(dir / "folder", dir / "link-to-folder");
  struct Case {
    const char* name;
    int error;  // 0: opened
  } cases[] = {
      {"file", 0},           {"link-to-file", 0},          {"fifo", EINVAL},
      {"link-to-fifo", EINVAL}, {"link-to-device", EINVAL}, {"folder", EISDIR},
      {"link-to-folder", EISDIR}, {"absent", ENOENT},
  };
  for (const Case& c : cases) {
    auto fd = open_regular_file(dir / c.name);
    // A link is judged by what it leads to: the one to a file opens, while those to a FIFO, a
    // device or a folder give the same error as the thing itself.
    EXPECT_EQ(fd ? 0 : fd.error(), c.error) << c.name;
    auto text = read_file(dir / c.name);
    EXPECT_EQ(text.has_value(), c.error == 0) << c.name;
    if (text) {
      EXPECT_EQ(*text, "text") << c.name;
    }
  }
  EXPECT_EQ(open_regular_file("/dev/null").error(), EINVAL);
  EXPECT_EQ(read_file(dir / "fifo").error(), os_error_text(EINVAL));
  fs::remove_all(dir);
}

#endif

// A stamp is a regular file's size and write time, through links; anything else has none.
TEST(Files, StampOfRegularFilesOnly) {
  auto dir = temp_dir("stamp");
  ASSERT_TRUE(write_file(dir / "f", "12345"));
  // The file clock may count from another epoch than the system clock, so the time is converted
  // and not copied as a number.
  const auto when = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1700000000}});
  fs::last_write_time(dir / "f", when);
  const FileStamp f = file_stamp(dir / "f");
  // Five bytes of text, the whole second set above and no fraction of a second. In milliseconds
  // that is 1700000000 times 1000.
  EXPECT_EQ(f, (FileStamp{true, 5, 1700000000, 0}));
  EXPECT_EQ(f.mtime_ms(), 1700000000000u);
  EXPECT_EQ(file_stamp(dir / "missing"), FileStamp{});
  fs::create_directory(dir / "folder");
  EXPECT_EQ(file_stamp(dir / "folder"), FileStamp{});
#ifndef _WIN32
  fs::create_symlink(dir / "f", dir / "link");
  // The link's own size and time would differ; equality shows that the target was measured.
  EXPECT_EQ(file_stamp(dir / "link"), f);
#endif
  fs::remove_all(dir);
}

TEST(Files, ErrorTextsCarryTheOsCode) {
  // The folders along the path are missing too, which is why Windows answers "path not found" and
  // not "file not found". POSIX has ENOENT, number 2, for both.
  auto r = read_file("/nonexistent/vnk/file");
  ASSERT_FALSE(r);
#ifdef _WIN32
  // The system's own text for the Windows error.
  EXPECT_EQ(r.error(), windows_error_text(ERROR_PATH_NOT_FOUND));
#else
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
#endif
}

TEST(ErrorLog, LineFormatAndSizeRule) {
  auto dir = temp_dir("log");
  // The folder sub does not exist yet, so the first append has to create it.
  auto log = dir / "sub" / "nhat_ky_loi.txt";
  // 123 ms past a whole second; the expected line ends at :20Z, so the fraction is dropped.
  auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
  append_error_log(log, "0.1.24", "một\ndòng", t);
  EXPECT_EQ(*read_file(log), "2023-11-14T22:13:20Z v0.1.24 một\ndòng\n");

  // Exactly at the limit: kept. One byte over: deleted before the next line.
  std::string big(kErrorLogLimit, 'x');
  ASSERT_TRUE(write_file(log, big));
  append_error_log(log, "0.1.24", "a", t);
  // The size is tested before the append and not after it, so a file exactly at the limit may grow
  // past it by one line.
  EXPECT_GT(fs::file_size(log), kErrorLogLimit);
  append_error_log(log, "0.1.24", "b", t);
  EXPECT_EQ(*read_file(log), "2023-11-14T22:13:20Z v0.1.24 b\n");
  fs::remove_all(dir);
}

TEST(Threads, NamedThreadFaultReachesHookWithNameAndLocation) {
  // The hook runs on the failing thread, so the list it fills is guarded.
  std::mutex m;
  std::vector<FaultReport> seen;
  set_fault_hook([&](const FaultReport& r) {
    std::lock_guard l(m);
    seen.push_back(r);
  });
  auto t = spawn_thread(std::string("worker"), kDefaultThreadStack, [] { panic("hỏng\r\nrồi"); });
  ASSERT_TRUE(t);
  t->join();
  // Started only after the first thread was joined, which fixes the order of the two reports.
  // Without a name, the report shows "?".
  auto u = spawn_thread(std::nullopt, 0, [] { throw std::runtime_error("plain"); });
  u->join();
  // The hook refers to the local mutex and list, so it must be taken out before they go, and only
  // after both threads are joined.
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
    // 6 MiB fits the 8 MiB asked for but not the usual 1 MiB of a Windows thread. Writing both
    // ends through volatile keeps the compiler from dropping the array. Too small a stack would
    // crash the whole test program, not just fail a check.
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = 1;
    ran = true;
  });
  ASSERT_TRUE(t);
  t->join();
  EXPECT_TRUE(ran);
}
