// One read of the game's career through its registry, on a fake image: what it gives and
// every memory shape that gives nothing.
#include <gtest/gtest.h>

#include <functional>

#include "support/fake_game_image.hpp"
#include "vnk/live/career.hpp"
#include "vnk/live/memory.hpp"

using namespace vnk;

namespace live_career_test {

// Each test builds a fake process holding a complete career, overwrites chosen fields in its
// memory, then reads the career through the registry slot and checks the result. The constructor
// lays out the image and keeps the addresses of its parts, which the tests use to aim their
// changes. The reader works on that same memory, so a change made after it was opened shows in the
// next read. A test that needs an undamaged start builds another Game.
struct Game {
  platform::FakeProcessMemory memory;
  test::FakeGameImage image;
  // Declared after the memory it reads, so it is destroyed first.
  std::unique_ptr<platform::ProcessReader> reader;
  explicit Game(const test::GameLayout& layout = test::layout_of(test::fake_game_career())) {
    image = test::add_fake_game(memory, 3, layout);
    reader = memory.open(3);
  }
  platform::SparseImage& ram() { return memory.process(3).image; }
  // The explicit length keeps zero bytes in the value from ending the view early; the bytes go in
  // as the host orders them.
  void u32(std::uint64_t at, std::uint32_t v) { ram().write(at, std::string_view(reinterpret_cast<const char*>(&v), 4)); }
  void u64(std::uint64_t at, std::uint64_t v) { ram().write(at, std::string_view(reinterpret_cast<const char*>(&v), 8)); }
  // The address must be readable, because the optional is dereferenced unchecked.
  std::uint64_t pointer(std::uint64_t at) { return *live::read_u64(*reader, at); }
  std::optional<save::LiveCareerInput> read() { return live::read_live_career(*reader, image.slot); }
};

TEST(LiveCareer, ReadsWhatWasWritten) {
  Game g;
  const auto c = g.read();
  EXPECT_EQ(c, test::fake_game_career());

  // The registry's second table, selected.
  test::GameLayout second = test::layout_of(test::fake_game_career());
  // Any non-zero selector picks the second table, so 7 serves as well as 1.
  second.selector = 7;
  EXPECT_EQ(Game(second).read(), c);
}

TEST(LiveCareer, BoundsAndBrokenShapes) {
  using Change = std::function<void(Game&)>;
  // The cases capture this by reference, so it must outlive them. The spelled-out return type
  // keeps the result a reference into the given Game; plain deduction would copy the layout.
  const auto& w = [](Game& g) -> const test::WrittenLayout& { return g.image.written; };
  struct Case {
    const char* what;
    Change change;
    bool reads;
  };
  // Bounds are tried on both sides where both matter. Standing records take 24 bytes, so an end 25
  // past the begin is refused; statistics take 92, so 93 is. For the size limit, 92 * 91,181 =
  // 8,388,652 is the first whole number of records above 8 MiB (8,388,608). Table entries take 32
  // bytes with the in-use mark at 16, which puts the mark of entry 24 at 784; 0 and 2 are both
  // refused there.
  const std::vector<Case> cases = {
      {"registry pointer 0", [](Game& g) { g.u64(g.image.slot, 0); }, false},
      {"competition object count 0", [&](Game& g) { g.u32(w(g).compobj_header, 0); }, false},
      {"200,001 competition objects", [&](Game& g) { g.u32(w(g).compobj_header, 200'001); }, false},
      {"fixture count 0: no fixtures, the rest read", [&](Game& g) { g.u32(w(g).fixture_header, 0); }, true},
      {"fixture count 0 with a null first record", [&](Game& g) {
         // With no records to read, the record pointer is not needed, so a null one must not fail
         // the career.
         g.u32(w(g).fixture_header, 0);
         g.u64(w(g).fixture_header + 8, 0);
       }, true},
      {"100,001 fixtures", [&](Game& g) { g.u32(w(g).fixture_header, 100'001); }, false},
      {"standings begin 0", [&](Game& g) { g.u64(w(g).standing_vector, 0); }, false},
      {"standings begin = end", [&](Game& g) { g.u64(w(g).standing_vector + 8, g.pointer(w(g).standing_vector)); }, true},
      {"standings end below begin", [&](Game& g) { g.u64(w(g).standing_vector + 8, 8); }, false},
      {"standings not whole records", [&](Game& g) { g.u64(w(g).standing_vector + 8, g.pointer(w(g).standing_vector) + 25); }, false},
      {"statistics not whole records", [&](Game& g) { g.u64(w(g).stat_vector + 8, w(g).stats + 93); }, false},
      {"statistics above 8 MiB", [&](Game& g) { g.u64(w(g).stat_vector + 8, w(g).stats + 92 * 91'181); }, false},
      {"day 0", [&](Game& g) { g.u32(w(g).date + 52, 0); }, false},
      {"day 31", [&](Game& g) { g.u32(w(g).date + 52, 31); }, true},
      {"day 32", [&](Game& g) { g.u32(w(g).date + 52, 32); }, false},
      {"month 12", [&](Game& g) { g.u32(w(g).date + 56, 12); }, true},
      {"month 13", [&](Game& g) { g.u32(w(g).date + 56, 13); }, false},
      {"year 2100", [&](Game& g) { g.u32(w(g).date + 60, 2100); }, true},
      {"year 2101", [&](Game& g) { g.u32(w(g).date + 60, 2101); }, false},
      {"year 1999", [&](Game& g) { g.u32(w(g).date + 60, 1999); }, false},
      {"date entry not in use", [&](Game& g) { g.u32(w(g).career_table + 32 * 24 + 16, 0); }, false},
      {"user entry not in use", [&](Game& g) { g.u32(w(g).career_table + 32 * 129 + 16, 2); }, false},
      {"team object null", [&](Game& g) { g.u64(*live::read_table_entry(*g.reader, w(g).career_table, 129) + 24, 0); }, false},
  };
  for (const Case& c : cases) {
    // A new image for each case, so that one broken field cannot hide the effect of another.
    Game g;
    c.change(g);
    EXPECT_EQ(g.read().has_value(), c.reads) << c.what;
  }
  Game g;
  g.u32(g.image.written.fixture_header, 0);
  // The table above checks only that something was read; here the contents show that the missing
  // fixtures leave the player slots intact.
  const auto no_fixtures = g.read();
  ASSERT_TRUE(no_fixtures.has_value());
  EXPECT_TRUE(no_fixtures->fixtures.empty());
  EXPECT_EQ(no_fixtures->slots.size(), 4u);
}

TEST(LiveCareer, TeamIdIsSigned32Bits) {
  Game g;
  // All bits set must come back as -1, not as 4,294,967,295 and not as a failed read.
  g.u32(g.image.written.team + 500, 0xFFFFFFFF);
  EXPECT_EQ(g.read()->user_teamid, -1);
}

TEST(LiveCareer, LargestTablesWithinBounds) {
  // Tables of zero bytes at their largest: 200,000 competition objects, 100,000 fixtures,
  // 20,000 standing records and 8,388,560 bytes of statistics all read, and give nothing.
  Game g;
  const test::WrittenLayout& w = g.image.written;
  // The bases lie 4 GiB apart, while the largest table takes 200,000 * 48 = 9,600,000 bytes, so
  // none can run into the next.
  const std::uint64_t objs = 0x7e0000000000, fixtures = 0x7e0100000000, standings = 0x7e0200000000,
                      stats = 0x7e0300000000;
  g.ram().map(objs, 200'000 * 48);
  g.ram().map(fixtures, 100'000 * 24);
  g.ram().map(standings, 480'000);
  // That is 91,180 records of 92 bytes; one more would pass 8 MiB.
  g.ram().map(stats, 8'388'560);
  // Counted tables keep the count at the header and the record pointer 8 bytes on; the standings
  // and statistics keep a begin and an end pointer instead, so both must be replaced together.
  g.u32(w.compobj_header, 200'000);
  g.u64(w.compobj_header + 8, objs);
  g.u32(w.fixture_header, 100'000);
  g.u64(w.fixture_header + 8, fixtures);
  g.u64(w.standing_vector, standings);
  g.u64(w.standing_vector + 8, standings + 480'000);
  g.u64(w.stat_vector, stats);
  g.u64(w.stat_vector + 8, stats + 8'388'560);
  const auto c = g.read();
  ASSERT_TRUE(c.has_value());
  // Zeroed competition objects give no competition to count under, and team 0 and player 0 are
  // skipped, so full-size tables still end up empty.
  EXPECT_TRUE(c->fixtures.empty());
  EXPECT_TRUE(c->standings.empty());
  EXPECT_TRUE(c->slots.empty());
  // The statistics are all read or none: the last byte unreadable gives nothing.
  g.ram().make_unreadable(stats + 8'388'559, 1);
  EXPECT_EQ(g.read(), std::nullopt);
}

}  // namespace live_career_test
