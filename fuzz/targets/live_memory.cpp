// The running game's memory as the live reader takes it: the bytes are the game module, its
// first eight bytes the registry slot. The module is scanned for the slot, the career is read
// through the slot at the module's start and through the one the scan found, and the same
// bytes are decoded as each kind of record table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fake_process_memory.hpp"
#include "fuzz_check.hpp"
#include "live_image.hpp"
#include "vnk/live/career.hpp"
#include "vnk/live/memory.hpp"
#include "vnk/live/records.hpp"

using namespace vnk;

namespace {

using fuzz::kLiveModuleBase;

void check_career(const platform::ProcessReader& reader, std::uint64_t slot) {
  const auto career = live::read_live_career(reader, slot);
  if (!career) return;
  VNK_FUZZ_CHECK(career->date.year >= 2000 && career->date.year <= 2100);
  VNK_FUZZ_CHECK(career->date.month >= 1 && career->date.month <= 12);
  VNK_FUZZ_CHECK(career->date.day >= 1 && career->date.day <= 31);
}

// The first whole records of `size` bytes.
std::span<const std::uint8_t> whole_records(std::span<const std::uint8_t> bytes, std::size_t size) {
  return bytes.first(bytes.size() / size * size);
}

void decode_tables(std::span<const std::uint8_t> bytes) {
  const auto entries = live::parse_compobj_records(whole_records(bytes, live::kCompObjRecordSize));
  VNK_FUZZ_CHECK(entries.has_value());
  (void)live::collect_league_stages(whole_records(bytes, live::kStandingRecordSize), *entries);
  (void)live::count_league_fixtures(whole_records(bytes, live::kFixtureRecordSize), *entries);
  (void)live::parse_stat_slots(whole_records(bytes, live::kStatRecordSize));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::FakeProcessMemory memory;
  platform::FakeProcess& process = memory.process(1);
  process.modules = std::vector<platform::ProcessModule>{{"FC27.exe", kLiveModuleBase, size}};
  process.image.write(kLiveModuleBase, std::span(data, size));
  const auto reader = memory.open(1);

  if (const auto slot = live::find_most_referenced_global(*reader, kLiveModuleBase, size)) {
    VNK_FUZZ_CHECK(*slot >= kLiveModuleBase && *slot < kLiveModuleBase + size);
    if (*slot != kLiveModuleBase) check_career(*reader, *slot);
  }
  check_career(*reader, kLiveModuleBase);
  decode_tables(std::span(data, size));
  return 0;
}
