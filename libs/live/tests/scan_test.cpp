// The module scan: the code pattern in one buffer, then windows, overlaps, chunks and counts.
#include <gtest/gtest.h>

#include <random>

#include "../src/site_sweep.hpp"
#include "fake_process_memory.hpp"
#include "support/game_layout.hpp"
#include "vnk/live/memory.hpp"

using namespace vnk;

namespace live_scan_test {

constexpr std::uint64_t kMiB = 1u << 20;

std::vector<std::uint8_t> with_pattern(std::size_t size, std::size_t at, std::uint64_t address, std::uint64_t target) {
  std::vector<std::uint8_t> b(size, 0x90);
  const auto p = test::service_ref_pattern(address + at, target);
  std::copy(p.begin(), p.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

TEST(ServiceRefSites, OneBuffer) {
  using V = std::vector<std::uint64_t>;
  EXPECT_EQ(live::find_service_ref_sites(with_pattern(12, 0, 0x1000, 0x5000), 0x1000, 99), V{0x5000});
  const auto whole = with_pattern(12, 0, 0x1000, 0x5000);
  EXPECT_EQ(live::find_service_ref_sites(std::span(whole).first(11), 0x1000, 99), V{});
  EXPECT_EQ(live::find_service_ref_sites(with_pattern(12, 0, 0x1000, 0x5000), 0x1000, 0), V{});
  // The start limit counts positions: a pattern at 5 needs a limit above 5.
  EXPECT_EQ(live::find_service_ref_sites(with_pattern(40, 5, 0x1000, 0x10), 0x1000, 5), V{});
  EXPECT_EQ(live::find_service_ref_sites(with_pattern(40, 5, 0x1000, 0x10), 0x1000, 6), V{0x10});
  // Negative displacement below address 0 and a sum past the top are dropped.
  auto low = with_pattern(40, 0, 0, 0);
  low[3] = 0xF0, low[4] = low[5] = low[6] = 0xFF;  // disp32 = -16
  EXPECT_EQ(live::find_service_ref_sites(low, 0x20, 99), V{0x17});
  EXPECT_EQ(live::find_service_ref_sites(low, 0x8, 99), V{});
  auto high = with_pattern(40, 0, 0, 0);
  high[3] = 0x10, high[4] = high[5] = high[6] = 0;  // disp32 = 16
  EXPECT_EQ(live::find_service_ref_sites(high, UINT64_MAX - 20, 99), V{});
  // The leading instruction must match too; repeats are kept, in position order.
  auto wrong = with_pattern(40, 0, 0x1000, 0x2000);
  wrong[2] = 0x0E;
  EXPECT_EQ(live::find_service_ref_sites(wrong, 0x1000, 99), V{});
  auto twice = with_pattern(200, 3, 0x1000, 0x2000);
  const auto again = test::service_ref_pattern(0x1000 + 150, 0x2000);
  std::copy(again.begin(), again.end(), twice.begin() + 150);
  EXPECT_EQ(live::find_service_ref_sites(twice, 0x1000, 200), (V{0x2000, 0x2000}));
}

// Every sweep the machine runs finds the same sites as the bytewise one: patterns in whole
// 64-position steps, across a step's end and in the tail, and candidates that only look
// like the trailing instruction.
TEST(ServiceRefSites, EverySweepFindsTheSameSites) {
  using V = std::vector<std::uint64_t>;
  EXPECT_TRUE(live::sweep_available(live::SiteSweep::bytewise));
#if defined(__x86_64__)
  EXPECT_TRUE(live::sweep_available(live::SiteSweep::sse2));
#endif
  std::vector<std::uint8_t> many(400, 0xBA);
  V want;
  for (std::size_t at : {0, 45, 63, 80, 130, 200, 333, 375, 388}) {
    const auto p = test::service_ref_pattern(0x1000 + at, 0x9000 + at);
    std::copy(p.begin(), p.end(), many.begin() + static_cast<std::ptrdiff_t>(at));
    want.push_back(0x9000 + at);
  }
  // Near-misses: the first and last byte of the trailing instruction without the rest.
  std::mt19937 rng(5);
  std::vector<std::uint8_t> noisy(5000);
  const std::uint8_t alphabet[] = {0xBA, 0x0A, 0x48, 0x8B, 0x0D, 0x9A, 0x3B, 0x61, 0x00};
  for (auto& b : noisy) b = alphabet[rng() % std::size(alphabet)];
  std::size_t planted = 0;
  for (std::size_t at = 7; at + 12 <= noisy.size(); at += 97, ++planted) {
    const auto p = test::service_ref_pattern(0x7000 + at, 0x100 + at);
    std::copy(p.begin(), p.end(), noisy.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // A buffer of exactly n bytes, so that the sanitizer sees a load past its end.
  const auto sites = [&](std::size_t n, std::size_t limit, live::SiteSweep sweep) {
    const std::vector<std::uint8_t> part(noisy.begin(), noisy.begin() + static_cast<std::ptrdiff_t>(n));
    return live::find_service_ref_sites(part, 0x7000, limit, sweep);
  };
  EXPECT_EQ(sites(noisy.size(), noisy.size(), live::SiteSweep::bytewise).size(), planted);
  for (const auto sweep : {live::SiteSweep::bytewise, live::SiteSweep::sse2, live::SiteSweep::avx2}) {
    if (!live::sweep_available(sweep)) continue;
    SCOPED_TRACE(static_cast<int>(sweep));
    EXPECT_EQ(live::find_service_ref_sites(many, 0x1000, 400, sweep), want);
    EXPECT_EQ(live::find_service_ref_sites(many, 0x1000, 388, sweep), V(want.begin(), want.end() - 1));
    for (const auto& [n, limit] : std::initializer_list<std::pair<std::size_t, std::size_t>>{
             {5000, 5000}, {5000, 4096}, {5000, 4095}, {4107, 4096}, {4106, 4096}, {75, 64}, {74, 64}, {64, 64}}) {
      EXPECT_EQ(sites(n, limit, sweep), sites(n, limit, live::SiteSweep::bytewise))
          << n << " bytes, limit " << limit;
    }
  }
}

struct ScanCase {
  const char* what;
  std::uint64_t size;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sites;  // pattern offset → target offset
  std::vector<std::pair<std::uint64_t, std::uint64_t>> unreadable;  // offset, length
  std::optional<std::uint64_t> want;  // target offset
  int reads;
};

TEST(ModuleScan, WindowsOverlapsChunksAndCounts) {
  constexpr std::uint64_t base = 0x140000000;
  const std::vector<ScanCase> cases = {
      {"a pattern across a window's end is found", 16 * kMiB + 64, {{16 * kMiB - 5, 0x100}}, {}, 0x100, 2},
      {"and counted once", 16 * kMiB + 64, {{16 * kMiB - 5, 0x100}, {0x2000, 0x200}, {0x3000, 0x200}}, {}, 0x200, 2},
      {"16 MiB is one window", 16 * kMiB, {{16 * kMiB - 12, 0x300}}, {}, 0x300, 1},
      {"16 MiB + 1 is two", 16 * kMiB + 1, {{16 * kMiB - 12, 0x300}}, {}, 0x300, 2},
      {"an unreadable window is read in chunks", 16 * kMiB + 64,
       {{0x10000 - 5, 0x100}, {0x500100, 0x200}, {0x500200, 0x200}}, {{0x500000, 16}}, 0x100, 1 + 256 + 1},
      {"equal counts: the lower address", 0x10000, {{0x1000, 0x900}, {0x2000, 0x800}}, {}, 0x800, 1},
      {"base + size is outside", 0x10000, {{0x100, 0x10000}, {0x200, 0x10000}, {0x300, 0x50}}, {}, 0x50, 1},
      {"no pattern", 0x10000, {}, {}, std::nullopt, 1},
  };
  for (const ScanCase& c : cases) {
    platform::FakeProcessMemory memory;
    platform::FakeProcess& p = memory.process(9);
    p.modules = std::vector<platform::ProcessModule>{{"fc27.exe", base, c.size}};
    p.image.map(base, c.size);
    for (auto [at, target] : c.sites) p.image.write(base + at, test::service_ref_pattern(base + at, base + target));
    for (auto [at, n] : c.unreadable) p.image.make_unreadable(base + at, n);
    auto reader = memory.open(9);
    const auto got = live::find_most_referenced_global(*reader, base, c.size);
    EXPECT_EQ(got, c.want ? std::optional(base + *c.want) : std::nullopt) << c.what;
    EXPECT_EQ(memory.counters().reads, c.reads) << c.what;
  }
  platform::FakeProcessMemory memory;
  memory.process(9);
  EXPECT_EQ(live::find_most_referenced_global(*memory.open(9), UINT64_MAX - 10, 100), std::nullopt);
  EXPECT_EQ(memory.counters().reads, 0);
}

// A scan ends early, with nothing, when the patterns aim at too many addresses, when its
// process exits or when its caller stops it; it reads nothing more after that.
TEST(ModuleScan, EndsEarly) {
  constexpr std::uint64_t base = 0x140000000;
  constexpr std::uint64_t size = 64 * kMiB;
  // Patterns one after another from `at`, each aiming at an address of its own.
  const auto flood = [](platform::SparseImage& image, std::uint64_t at, std::size_t n) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(n * 12);
    for (std::size_t i = 0; i < n; ++i) {
      const auto p = test::service_ref_pattern(at + 12 * i, base + 8 * i);
      bytes.insert(bytes.end(), p.begin(), p.end());
    }
    image.write(at, bytes);
  };
  struct Case {
    const char* what;
    std::size_t flood;         // distinct targets in the first window
    int exit_before_read;      // the process exits just before this read (1 = the first); 0: never
    int stop_before_read;      // the caller stops before this read; 0: never
    std::optional<std::uint64_t> want;
    int reads;
  };
  const std::uint64_t slot = base + 0x3000000;
  const std::vector<Case> cases = {
      // Four windows; the second is read whole, then in 256 chunks.
      {"as many targets as the table holds", live::kMaxScanTargets - 1, 0, 0, slot, 4 + 256},
      {"one more target than it holds", live::kMaxScanTargets + 1, 0, 0, std::nullopt, 1},
      {"the process exits in a window read in chunks", 0, 4, 0, std::nullopt, 4},
      {"the caller stops", 0, 0, 3, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    platform::FakeProcessMemory memory;
    platform::FakeProcess& p = memory.process(9);
    p.modules = std::vector<platform::ProcessModule>{{"fc27.exe", base, size}};
    p.image.map(base, size);
    flood(p.image, base + 0x1000, c.flood);
    // The slot, twice, in the third window; the second window is read in chunks.
    p.image.write(base + 0x2000000, test::service_ref_pattern(base + 0x2000000, slot));
    p.image.write(base + 0x2000100, test::service_ref_pattern(base + 0x2000100, slot));
    p.image.make_unreadable(base + 0x1000000 + 0x200000, 16);
    auto reader = memory.open(9);
    int asked = 0;
    const auto go_on = [&] {
      ++asked;
      if (asked == c.exit_before_read) p.running = false;
      return asked != c.stop_before_read;
    };
    const auto got = live::find_most_referenced_global(*reader, base, size, go_on);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(memory.counters().reads, c.reads) << c.what;
  }
}

}  // namespace live_scan_test
