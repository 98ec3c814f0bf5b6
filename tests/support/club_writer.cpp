/*
 * Builds binary career-save sections as byte strings for tests. Most writers allocate the whole
 * section zero-filled with its name in place, then store little-endian fields at fixed offsets or
 * at a record start plus a fixed stride. The objectives writer instead grows its buffer as it
 * goes, because its blocks vary in length. Bytes that no writer sets stay zero.
 */
#include "support/club_writer.hpp"

#include <string_view>

namespace vnk::test {

namespace {

// Stores the low `width` bytes of `v`, lowest first, and drops higher ones; `width` may be at most
// 8. The buffer grows with zeros when the field passes its end, so calling with `at` equal to the
// size appends.
void put_le(std::string& b, std::size_t at, std::uint64_t v, std::size_t width) {
  if (b.size() < at + width) b.resize(at + width, '\0');
  for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// `size` bytes with the section's name at 5..8 (the other lead bytes are not read).
std::string section_of(std::string_view name, std::size_t size) {
  // The name must be 4 characters long: `replace` swaps exactly 4 bytes, and another length would
  // shift everything after it. The size must be at least 9 to hold it without growing.
  std::string b(size, '\0');
  b[0] = 1;
  b.replace(5, 4, name);
  return b;
}

}  // namespace

std::string write_mboc(std::uint32_t team, std::uint32_t start_rating, std::uint32_t satisfaction) {
  std::string b = section_of("mboc", 40);
  put_le(b, 12, team, 4);
  put_le(b, 21, start_rating, 4);
  put_le(b, 25, satisfaction, 4);
  return b;
}

std::string write_momc(std::uint32_t club, const std::vector<ObjectiveBlockSpec>& blocks, std::size_t marker_at) {
  // The lead part ends exactly at `marker_at`, so the appended marker begins there. With 64, the
  // club lies at 65, the second 1 at 69, the block count at 70 and the first block at 74.
  std::string b = section_of("momc", marker_at);
  b.push_back(1);
  put_le(b, b.size(), club, 4);
  b.push_back(1);
  put_le(b, b.size(), blocks.size(), 4);
  for (const ObjectiveBlockSpec& block : blocks) {
    // A block is a 9-byte head (team, a zero byte, record count) and 20 bytes per record. With two
    // records it takes 49 bytes, so a first block at 74 puts the next at 123.
    const std::size_t at = b.size();
    put_le(b, at, block.team, 4);
    b.push_back(0);
    put_le(b, at + 5, block.records.size(), 4);
    for (const ObjectiveSpec& r : block.records) {
      const std::size_t rec = b.size();
      b.resize(rec + 20, '\0');
      put_le(b, rec + 5, r.comp, 4);
      b[rec + 13] = static_cast<char>(r.type);
      b[rec + 14] = static_cast<char>(r.kind);
      b[rec + 15] = static_cast<char>(r.progress);
    }
  }
  b.resize(b.size() + 8, '\0');
  return b;
}

std::string write_mnft(const MoneySpec& m) {
  std::string b = section_of("mnft", 2048);
  // The amounts are not evenly spaced, so each has its own offset; the order matches the order of
  // the spec's arrays.
  constexpr std::size_t kIncome[4] = {72, 80, 120, 128};
  constexpr std::size_t kExpense[6] = {92, 100, 108, 148, 164, 172};
  for (std::size_t i = 0; i < 4; ++i) put_le(b, kIncome[i], m.income[i], 8);
  for (std::size_t i = 0; i < 6; ++i) put_le(b, kExpense[i], m.expense[i], 8);
  put_le(b, 1922, m.wage_bill, 4);
  put_le(b, 1983, m.club_worth, 8);
  put_le(b, 1991, m.start_transfer_budget, 8);
  put_le(b, 2016, m.transfer_budget, 8);
  // This field ends at byte 2048, the section's exact end; a higher offset would make the section
  // grow.
  put_le(b, 2044, m.team, 4);
  return b;
}

std::string write_mtif(const std::vector<FitnessSpec>& players, const std::vector<InjuryHistorySpec>& history) {
  const std::size_t n = players.size();
  // Lead and player records, 5 bytes that hold the history count after one zero byte, one more
  // zero byte, the history, then 4 spare bytes.
  std::string b = section_of("mtif", 21 + 20 * n + 5 + 1 + 13 * history.size() + 4);
  put_le(b, 17, n, 4);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = 21 + 20 * k;
    put_le(b, at + 1, players[k].player, 4);
    b[at + 9] = static_cast<char>(players[k].fitness);
    b[at + 10] = static_cast<char>(players[k].severity);
    b[at + 12] = static_cast<char>(players[k].type);
    put_le(b, at + 13, players[k].return_date, 4);
  }
  // The history moves with the number of players: with two, the count is at 62 and the first
  // 13-byte record at 67.
  put_le(b, 20 * n + 22, history.size(), 4);
  for (std::size_t j = 0; j < history.size(); ++j) {
    const std::size_t at = 20 * n + 27 + 13 * j;
    put_le(b, at, history[j].player, 4);
    b[at + 5] = static_cast<char>(history[j].type);
    put_le(b, at + 6, history[j].start, 4);
    b[at + 11] = static_cast<char>(history[j].days);
  }
  return b;
}

std::string write_msus(const std::vector<SuspensionSpec>& records) {
  // Records start at 19, three bytes after the end of the count, and repeat every 16; the second
  // is at 35.
  std::string b = section_of("msus", 19 + 16 * records.size() + 4);
  put_le(b, 12, records.size(), 4);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::size_t at = 19 + 16 * k;
    put_le(b, at, records[k].player, 4);
    put_le(b, at + 4, records[k].team, 4);
    b[at + 12] = static_cast<char>(records[k].games);
  }
  return b;
}

std::string write_mcca(const std::vector<TrophySpec>& records) {
  std::string b = section_of("mcca", 17 + 9 * records.size() + 4);
  put_le(b, 12, records.size(), 4);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::size_t at = 17 + 9 * k;
    put_le(b, at, records[k].comp, 4);
    put_le(b, at + 4, records[k].team, 4);
    // The ninth byte is 1 in every record, whatever the spec holds.
    b[at + 8] = 1;
  }
  return b;
}

std::string write_mrhm(const std::vector<ManagerSeasonSpec>& seasons, std::uint32_t entries) {
  // The entries themselves stay zero and only push the rest back. With none, the flag is at 183,
  // the season count at 184 and the first season at 202; with three, `base` is 60 and they move to
  // 243, 244 and 262.
  const std::size_t base = 20 * static_cast<std::size_t>(entries);
  std::string b = section_of("mrhm", base + 202 + 50 * seasons.size() + 4);
  put_le(b, 179, entries, 4);
  b[base + 183] = 1;
  put_le(b, base + 184, seasons.size(), 4);
  for (std::size_t k = 0; k < seasons.size(); ++k) {
    const std::size_t at = base + 202 + 50 * k;
    const ManagerSeasonSpec& s = seasons[k];
    b[at] = static_cast<char>(s.games);
    b[at + 1] = static_cast<char>(s.w);
    b[at + 2] = static_cast<char>(s.d);
    put_le(b, at + 3, s.gf, 2);
    put_le(b, at + 5, s.ga, 2);
    // Losses come after the two goal fields, not next to wins and draws.
    b[at + 9] = static_cast<char>(s.l);
  }
  return b;
}

}  // namespace vnk::test
