// The running game's memory, written by tests: the registry-loading code pattern and the
// registry slot, the registry object with both tables, the service chains, the competition
// data object with its three tables and the career entries of the date and the user's team.
// The same writer fills a fake process image and, in the fake_game fixture program, that
// program's own memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vnk/save/live_input.hpp"

namespace vnk::platform {
class SparseImage;
}

namespace vnk::test {

// The raw records as the game keeps them. Texts are Latin-1 bytes.
struct CompObjRecord {
  std::int16_t id = 0;
  std::int16_t parent = -1;
  std::uint8_t level = 0;
  std::string shortname;  // at most 7 bytes
  std::string type_name;  // at most 33 bytes
};
struct StandingRecord {
  std::uint16_t compobj = 0;  // record index
  std::int32_t teamid = 0;
  std::array<std::uint8_t, 5> first{};   // w d l gf ga
  std::array<std::uint8_t, 5> second{};
  std::int16_t points = 0;
};
struct FixtureRecord {
  std::uint16_t compobj = 0;
  bool played = false;
  bool counted = true;
};
struct StatRecord {
  std::uint32_t teamid = 0, playerid = 0;
  std::uint16_t compobjid = 0, mins = 0;
  std::uint32_t rating_sum_x10 = 0;
  std::uint16_t goals = 0;
  std::uint8_t yellow = 0, red = 0, app = 0, rated_app = 0, assists = 0, motm = 0, saves = 0, goals_conceded = 0,
               clean_sheets = 0;
};

// The records, with the bytes the reader never looks at filled with noise.
std::string compobj_record(const CompObjRecord& r);
std::string standing_record(const StandingRecord& r);
std::string fixture_record(const FixtureRecord& r);
std::string stat_record(const StatRecord& r);

struct GameLayout {
  std::vector<CompObjRecord> compobjs;
  std::vector<StandingRecord> standings;
  std::vector<FixtureRecord> fixtures;
  std::vector<StatRecord> stats;
  std::uint32_t day = 1, month = 8, year = 2026;
  std::uint32_t user_team = 0;
  std::uint32_t selector = 0;  // which of the registry's two tables is in use
};

// A layout that the reader decodes into exactly `career`: one competition record per
// competition (code, level 3) with a league stage and a group under it, each standing row
// split over both tallies and pointing at the group, fixtures counted at the stage with one
// skipped record per competition, an empty statistics record between every two used ones.
// Competition ids must fit 16 bits and the figures their record fields.
GameLayout layout_of(const save::LiveCareerInput& career);
// The career of the fake_game fixture at its start.
save::LiveCareerInput fake_game_career();

// Where a layout is written.
class LayoutMemory {
 public:
  virtual ~LayoutMemory() = default;
  // A new block of n zero bytes; its address.
  virtual std::uint64_t allocate(std::size_t n) = 0;
  virtual void write(std::uint64_t address, std::span<const std::uint8_t> bytes) = 0;
  void write(std::uint64_t address, std::string_view bytes);
  void write_u32(std::uint64_t address, std::uint32_t v);
  void write_u64(std::uint64_t address, std::uint64_t v);
};

// Blocks of a fake image, above `heap`, each followed by an unmapped gap.
class ImageLayoutMemory final : public LayoutMemory {
 public:
  explicit ImageLayoutMemory(platform::SparseImage& image, std::uint64_t heap = 0x7f0000000000) : image_(image), next_(heap) {}
  std::uint64_t allocate(std::size_t n) override;
  void write(std::uint64_t address, std::span<const std::uint8_t> bytes) override;
  using LayoutMemory::write;

 private:
  platform::SparseImage& image_;
  std::uint64_t next_;
};

// Blocks of this process's own heap, alive as long as this object.
class LocalLayoutMemory final : public LayoutMemory {
 public:
  std::uint64_t allocate(std::size_t n) override;
  void write(std::uint64_t address, std::span<const std::uint8_t> bytes) override;
  using LayoutMemory::write;

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
};

// The addresses of what was written, for tests that change or break it.
struct WrittenLayout {
  std::uint64_t registry = 0;           // the registry object
  std::uint64_t competition = 0;        // the competition data object
  std::uint64_t career_table = 0;       // the career entry table
  std::uint64_t date = 0;               // the date object
  std::uint64_t team = 0;               // the object holding the user's team id at +500
  std::uint64_t compobj_header = 0;
  std::uint64_t fixture_header = 0;
  std::uint64_t standing_vector = 0;
  std::uint64_t stat_vector = 0;
  std::uint64_t stats = 0;              // the first statistics record
};

WrittenLayout write_game_layout(LayoutMemory& memory, const GameLayout& layout);
// The 12-byte code pattern at `site` whose target is `slot`, and the registry's address in
// the slot.
void write_registry_ref(LayoutMemory& memory, std::uint64_t site, std::uint64_t slot, std::uint64_t registry);
std::array<std::uint8_t, 12> service_ref_pattern(std::uint64_t site, std::uint64_t target);

// Commands of the fake_game fixture, one a line on its standard input; it answers each with
// "ok" (after "ready" at its start): "date Y M D", "goal" (the first statistics record
// scores once more), "exit".
inline constexpr std::string_view kFakeGameReady = "ready";

}  // namespace vnk::test
