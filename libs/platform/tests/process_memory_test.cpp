// Reading another process's memory: the maps listing, real reads of this process and of a
// child, and the fake's sparse image.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "fake_process_memory.hpp"
#include "proc_maps.hpp"
#include "vnk/platform/process_memory.hpp"

using namespace vnk::platform;

namespace {

std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uint64_t>(p); }

// A child process that waits until it is killed.
struct Child {
  // fork gives the parent the child's number and the child 0, so the same constructor then runs in
  // both processes.
  pid_t pid = ::fork();
  Child() {
    if (pid == 0) {
      // The child must never leave this constructor, or it would go on to run the tests a second
      // time. The loop is needed because pause returns after a handled signal.
      for (;;) ::pause();
    }
  }
  void end() {
    // Guards against a failed fork: kill with -1 would signal every process this user may signal,
    // not one child.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      // Makes a second call do nothing, so the destructor after an explicit end cannot hit a
      // process that has since been given the same number.
      pid = -1;
    }
  }
  ~Child() { end(); }
};

}  // namespace

TEST(ProcessMemory, ModulesFromMaps) {
  const char* maps =
      "55d0c8a00000-55d0c8a02000 r--p 00000000 08:01 1234                       /opt/game dir/FC27.exe\n"
      "55d0c8a02000-55d0c8a09000 r-xp 00002000 08:01 1234                       /opt/game dir/FC27.exe\n"
      "55d0c8a09000-55d0c8a0b000 rw-p 00000000 00:00 0 \n"
      "55d0c8a0c000-55d0c8a0d000 rw-p 00009000 08:01 1234                       /opt/game dir/FC27.exe\n"
      "55d0c9000000-55d0c9021000 rw-p 00000000 00:00 0                          [heap]\n"
      "7f0000000000-7f0000010000 r-xp 00000000 08:01 99                         /usr/lib/libc.so.6\n"
      "7f0000020000-7f0000021000 r--p 00000000 08:01 77                         /usr/lib/libc.so.6 (deleted)\n"
      "garbage line\n"
      "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]";
  // One module spans from its first mapping to the end of its last: 55d0c8a00000 to 55d0c8a0d000
  // is 0xd000, including the unnamed range and the hole in between. The deleted libc has a
  // different name and so stands alone. Unnamed ranges, names in brackets and the unreadable line
  // give no module, and the space in "game dir" does not cut the path.
  const std::vector<ProcessModule> want = {
      {"FC27.exe", 0x55d0c8a00000, 0xd000},
      {"libc.so.6", 0x7f0000000000, 0x10000},
      {"libc.so.6 (deleted)", 0x7f0000020000, 0x1000},
  };
  EXPECT_EQ(modules_from_maps(maps), want);
  EXPECT_TRUE(modules_from_maps("").empty());
}

TEST(ProcessMemory, ReadsThisProcessExactly) {
  static const char marker[] = "vantora-process-memory-marker";
  auto self = system_process_memory().open(static_cast<std::uint32_t>(::getpid()));
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(self->still_running());

  char got[sizeof marker] = {};
  // The size includes the closing null, which the string comparison below needs.
  ASSERT_TRUE(self->read(address_of(marker), std::span(reinterpret_cast<std::uint8_t*>(got), sizeof got)));
  EXPECT_STREQ(got, marker);
  // No bytes are asked for, so even address zero succeeds.
  EXPECT_TRUE(self->read(0, {}));

  // Two pages, the second unmapped: a read across the boundary fails, the first page reads.
  const long page = ::sysconf(_SC_PAGESIZE);
  auto* area = static_cast<std::uint8_t*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  std::memset(area, 7, page);
  ::munmap(area + page, page);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(page) + 16);
  // The buffer is one page and 16 bytes long, but only the first 16 bytes from here are mapped.
  // Getting part of the range counts as failure.
  EXPECT_FALSE(self->read(address_of(area + page - 16), buf));
  EXPECT_TRUE(self->read(address_of(area), std::span(buf).first(page)));
  EXPECT_EQ(buf[page - 1], 7);
  EXPECT_FALSE(self->read(address_of(area + page), std::span(buf).first(8)));
  EXPECT_FALSE(self->read(0, std::span(buf).first(8)));
  // Eight bytes from here would run past the top of the address space and wrap round to 3, so the
  // end must not be computed without regard to overflow.
  EXPECT_FALSE(self->read(UINT64_MAX - 4, std::span(buf).first(8)));
  ::munmap(area, page);

  auto modules = self->modules();
  ASSERT_TRUE(modules.has_value());
  const auto it = std::find_if(modules->begin(), modules->end(), [](const auto& m) { return m.name == "vnk_platform_tests"; });
  ASSERT_NE(it, modules->end());
  // The marker is a static constant, so it lies within the program's own image.
  EXPECT_LE(it->base, address_of(marker));
  EXPECT_GT(it->base + it->size, address_of(marker));
}

TEST(ProcessMemory, AnExitedProcessStaysGone) {
  Child child;
  ASSERT_GT(child.pid, 0);
  auto reader = system_process_memory().open(static_cast<std::uint32_t>(child.pid));
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->still_running());
  ASSERT_TRUE(reader->modules().has_value());
  // This also reaps the child. Until then a killed process would still be there as a zombie.
  child.end();
  EXPECT_FALSE(reader->still_running());
  std::uint8_t b[8];
  // The address of b is valid in this process, so the read fails because the child is gone and not
  // because the address is bad.
  EXPECT_FALSE(reader->read(address_of(&b), b));
  EXPECT_FALSE(reader->modules().has_value());
  EXPECT_EQ(system_process_memory().open(static_cast<std::uint32_t>(child.pid)), nullptr);
  EXPECT_EQ(system_process_memory().open(0), nullptr);
}

TEST(FakeProcessMemory, SparseImageReads) {
  // The mapping covers 0x1000 to 0x3fff. The bytes at 0x9000 lie outside it, and writing them
  // makes just those two readable.
  SparseImage image;
  image.map(0x1000, 0x3000);
  image.write(0x1ffe, std::string_view("abcd"));
  image.write(0x9000, std::string_view("zz"));
  image.make_unreadable(0x3000, 0x10);
  image.make_short(0x3800, 0x10);
  struct Case {
    std::uint64_t at;
    std::size_t n;
    bool ok;
  };
  // The limits are exact: 0x1000 + 0x2000 stops right before the unreadable range at 0x3000, while
  // two bytes from 0x2fff touch it. Likewise 0x3010 + 0x7f0 ends at 0x3800, where the short range
  // begins, and 0x37f0 + 0x20 runs into it.
  for (const Case& c : {Case{0x1ffe, 4, true}, Case{0x1000, 0x3000, false}, Case{0x1000, 0x2000, true},
                        Case{0x2fff, 2, false}, Case{0x3010, 0x7f0, true}, Case{0x37f0, 0x20, false},
                        Case{0x9000, 2, true}, Case{0x9000, 3, false}, Case{0x0fff, 2, false}}) {
    std::vector<std::uint8_t> out(c.n, 0xEE);
    EXPECT_EQ(image.read(c.at, out), c.ok) << std::hex << c.at << "+" << c.n;
  }
  std::vector<std::uint8_t> out(6, 0xEE);
  ASSERT_TRUE(image.read(0x1ffd, out));
  // Mapped bytes that were never written read as zero. The length is given because the text itself
  // contains nulls.
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string("\0abcd\0", 6));
  // A short read copies what comes before the short range.
  std::fill(out.begin(), out.end(), 0xEE);
  // Two bytes lie before 0x3800 and are copied as zeros, while the third keeps its 0xEE filling.
  ASSERT_FALSE(image.read(0x37fe, out));
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0xEE);
}

TEST(FakeProcessMemory, CountsOpensReadsAndScans) {
  FakeProcessMemory mem;
  FakeProcess& p = mem.process(7);
  p.modules = std::vector<ProcessModule>{{"fc27.exe", 0x1000, 0x100}};
  p.image.map(0x1000, 0x100);
  auto r = mem.open(7);
  ASSERT_NE(r, nullptr);
  std::uint8_t b[4];
  EXPECT_TRUE(r->read(0x1000, b));
  EXPECT_TRUE(r->read(0x1010, b));
  p.running = false;
  EXPECT_FALSE(r->still_running());
  EXPECT_FALSE(r->read(0x1010, b));
  EXPECT_EQ(mem.open(7), nullptr);
  EXPECT_EQ(mem.open(8), nullptr);
  // The two opens that gave null are not counted, but the read refused after the process stopped
  // is, which makes three reads.
  EXPECT_EQ(mem.counters().opens, 1);
  EXPECT_EQ(mem.counters().reads, 3);
  EXPECT_EQ(mem.counters().scans, 1);
}
