// The registry lookup, pointer chains and entry tables, on a fake image.
#include <gtest/gtest.h>

#include "fake_process_list.hpp"
#include "fake_process_memory.hpp"
#include "support/game_layout.hpp"
#include "vnk/live/memory.hpp"

using namespace vnk;

namespace live_registry_test {

// These tests cover the low-level steps of reaching the game's data: the registry's probed lookup,
// pointer chains, entry tables, and finding and opening the process. Most build an Image, write a
// small structure through its heap, and read it back through its reader, which sees the same
// process memory. The members depend on each other in declaration order: the process comes from
// the memory, the heap writes into the process's image, and the reader opens the process last.
struct Image {
  platform::FakeProcessMemory memory;
  platform::FakeProcess& process = memory.process(5);
  test::ImageLayoutMemory heap{process.image};
  std::unique_ptr<platform::ProcessReader> reader = memory.open(5);
};

// One occupied position to write into a table. Positions not listed keep id 0, which the probe
// takes as empty.
struct Slot {
  std::uint32_t slot, id;
  std::uint64_t pointer;
};

TEST(GameRegistry, ProbesFromTheIdsHomeSlot) {
  // The home slot is the id modulo 541, and 1081 % 541 = 540. That is the last slot, so the next
  // probe has to wrap round to 0.
  constexpr std::uint32_t k = 540 + 541;  // home slot 540
  struct Case {
    const char* what;
    std::uint32_t selector;
    std::vector<Slot> table0, table1;
    std::optional<std::uint64_t> want;
  };
  // Id 540 has the same home slot as k, so it pushes k onward. With k in slot 0 the second probe
  // finds it; with k in slot 1 the probe meets the empty slot 0 first and gives up. The selector
  // cases put k in table 0 with another pointer, to show that the lookup does not fall back to it.
  const std::vector<Case> cases = {
      {"at home", 0, {{540, k, 0xAA0}}, {}, 0xAA0},
      {"slot 540 is followed by slot 0", 0, {{540, 540, 0xBB0}, {0, k, 0xAA0}}, {}, 0xAA0},
      {"an empty slot stops the probe", 0, {{540, 540, 0xBB0}, {1, k, 0xAA0}}, {}, std::nullopt},
      {"a null pointer is nothing", 0, {{540, k, 0}}, {}, std::nullopt},
      {"a non-zero selector reads table 1", 3, {{540, k, 0xCC0}}, {{540, k, 0xAA0}}, 0xAA0},
      {"and only table 1", 3, {{540, k, 0xCC0}}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    Image img;
    const std::uint64_t r = img.heap.allocate(13072);
    img.heap.write_u32(r + 13064, c.selector);
    // The tables interlock: table 0's last pointer, at 2240 + 8 * 540 = 6560, ends at 6568, just
    // where table 1's ids begin (6496 + 72). Table 1's pointers end at 13064, where the selector
    // lies. Changing one offset alone would make the parts overlap.
    for (auto [table, slots] : {std::pair{r, &c.table0}, std::pair{r + 6496, &c.table1}}) {
      for (const Slot& s : *slots) {
        img.heap.write_u32(table + 72 + 4 * s.slot, s.id);
        img.heap.write_u64(table + 2240 + 8 * s.slot, s.pointer);
      }
    }
    EXPECT_EQ(live::lookup_game_registry(*img.reader, r, k), c.want) << c.what;
  }
  // Every slot taken by other ids: 541 probes, then nothing; an unreadable registry: nothing.
  Image full;
  const std::uint64_t r = full.heap.allocate(13072);
  // The ids run from 7 to 547, so none is 0 and none is k. Neither a match nor an empty slot can
  // end the probe, only the limit on its length.
  for (std::uint32_t s = 0; s < 541; ++s) full.heap.write_u32(r + 72 + 4 * s, 7 + s);
  EXPECT_EQ(live::lookup_game_registry(*full.reader, r, k), std::nullopt);
  EXPECT_EQ(live::lookup_game_registry(*full.reader, 0x10, k), std::nullopt);
}

TEST(GameRegistry, PointerChains) {
  Image img;
  const std::uint64_t a = img.heap.allocate(64), b = img.heap.allocate(64), c = img.heap.allocate(64);
  img.heap.write_u64(a + 0x18, b);
  img.heap.write_u64(b + 0x10, c);
  // Each offset is added to the current address and the pointer there becomes the next address: a
  // + 0x18 gives b, then b + 0x10 gives c. The result is that last pointer, not what c holds.
  const std::uint64_t two[] = {0x18, 0x10};
  const std::uint64_t three[] = {0x18, 0x10, 0x8};  // c + 8 holds 0
  const std::uint64_t off_the_end[] = {0x18, 0x1000};
  EXPECT_EQ(live::follow_pointer_chain(*img.reader, a, two), c);
  // Without offsets nothing is read and the start comes back, unless it is null, as checked below.
  EXPECT_EQ(live::follow_pointer_chain(*img.reader, a, {}), a);
  EXPECT_EQ(live::follow_pointer_chain(*img.reader, a, three), std::nullopt);
  EXPECT_EQ(live::follow_pointer_chain(*img.reader, a, off_the_end), std::nullopt);
  EXPECT_EQ(live::follow_pointer_chain(*img.reader, 0, {}), std::nullopt);
  // Added to a, this would wrap round to a - 1, so the chain must give nothing.
  const std::uint64_t huge[] = {UINT64_MAX};
  EXPECT_EQ(live::follow_pointer_chain(*img.reader, a, huge), std::nullopt);
}

TEST(GameRegistry, TableEntries) {
  struct Case {
    const char* what;
    std::uint32_t in_use, companion_mark;
    bool companion, object;
    bool found;
  };
  // One sound entry, then the same entry with a single condition broken each time.
  for (const Case& c : {Case{"in use", 1, 1, true, true, true}, Case{"entry not in use", 2, 1, true, true, false},
                        Case{"companion not marked", 1, 0, true, true, false},
                        Case{"no companion", 1, 1, false, true, false}, Case{"null object", 1, 1, true, false, false}}) {
    Image img;
    const std::uint64_t table = img.heap.allocate(32 * 30);
    const std::uint64_t e = table + 32 * 24;
    // The entry does not point at the object directly: it points at a holder, whose first 8 bytes
    // are the object's address.
    const std::uint64_t companion = img.heap.allocate(24), holder = img.heap.allocate(8);
    img.heap.write_u32(companion + 16, c.companion_mark);
    // Nothing is mapped at 0xD00D, so the test also shows that the object itself is not read.
    img.heap.write_u64(holder, c.object ? 0xD00D : 0);
    img.heap.write_u64(e + 8, c.companion ? companion : 0);
    img.heap.write_u32(e + 16, c.in_use);
    img.heap.write_u64(e + 24, holder);
    EXPECT_EQ(live::read_table_entry(*img.reader, table, 24), c.found ? std::optional<std::uint64_t>(0xD00D) : std::nullopt)
        << c.what;
    // This index times 32 overflows 64 bits and wraps to -32, which would land just before the
    // table.
    EXPECT_EQ(live::read_table_entry(*img.reader, table, UINT64_MAX / 16), std::nullopt);
  }
}

TEST(GameProcess, ListsAndOpensTheGame) {
  platform::FakeProcessList list;
  // The whole name must match, ignoring the case of ASCII letters. The last entry starts with a
  // full-width letter, which does not count as an F.
  list.entries = {{4, "FC27.exe"}, {5, "fc27.exe.bak"}, {6, "fc26.exe"}, {7, "fC27.ExE"}, {8, "ＦC27.exe"}};
  EXPECT_EQ(live::list_fc27_pids(list), (std::vector<std::uint32_t>{4, 7}));

  platform::FakeProcessMemory memory;
  memory.process(1).modules = std::vector<platform::ProcessModule>{{"FC27.EXE", 0x1000, 0x2000}};
  // A module with base 0 or size 0 is unusable, and here both of the right name are.
  memory.process(2).modules = std::vector<platform::ProcessModule>{{"fc27.exe", 0, 0x2000}, {"fc27.exe", 0x5000, 0}};
  memory.process(3).modules = std::nullopt;
  memory.process(4).modules = std::vector<platform::ProcessModule>{{"x.dll", 0x1000, 1}, {"fc27.exe", 0x9000, 0x10}};
  memory.process(5).running = false;
  // A file mapped over more than 32 bits of addresses is not the game's module; a later
  // module of the name that fits is.
  memory.process(7).modules = std::vector<platform::ProcessModule>{{"fc27.exe", 0x1000, 0x100000000}};
  memory.process(8).modules =
      std::vector<platform::ProcessModule>{{"fc27.exe", 0x1000, 64ull << 40}, {"fc27.exe", 0x9000, 0xFFFFFFFF}};
  const auto one = live::open_game_process(memory, 1);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->module_base, 0x1000u);
  EXPECT_EQ(one->module_size, 0x2000u);
  EXPECT_EQ(one->pid(), 1u);
  EXPECT_TRUE(live::process_still_running(*one));
  EXPECT_FALSE(live::open_game_process(memory, 2).has_value());
  EXPECT_FALSE(live::open_game_process(memory, 3).has_value());
  EXPECT_EQ(live::open_game_process(memory, 4)->module_base, 0x9000u);
  EXPECT_FALSE(live::open_game_process(memory, 5).has_value());
  // Process 6 was never set up, so there is nothing to open.
  EXPECT_FALSE(live::open_game_process(memory, 6).has_value());
  EXPECT_FALSE(live::open_game_process(memory, 7).has_value());
  EXPECT_EQ(live::open_game_process(memory, 8)->module_size, 0xFFFFFFFFu);

  // Written after the process was opened, yet seen by its reader. The bytes ascend so that the
  // expected values show the little-endian order.
  memory.process(1).image.write(0x1000, std::string_view("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  EXPECT_EQ(live::read_u64(*one->reader, 0x1000), 0x0807060504030201u);
  EXPECT_EQ(live::read_u32(*one->reader, 0x1004), 0x08070605u);
  // Four bytes from 0x1006 would reach 0x100A, but only those below 0x1008 were written; a partial
  // read counts as none.
  EXPECT_EQ(live::read_u32(*one->reader, 0x1006), std::nullopt);  // stops short of the end
  EXPECT_EQ(live::read_u64(*one->reader, 0), std::nullopt);
  EXPECT_EQ(live::read_block(*one->reader, 0x1002, 0), live::Bytes{});
  // A null address fails even when no bytes are asked for, unlike the empty block just above.
  EXPECT_EQ(live::read_block(*one->reader, 0, 0), std::nullopt);
}

}  // namespace live_registry_test
