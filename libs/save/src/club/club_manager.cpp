// The user's manager: the row of `manager` with the user's manager id, his name, nation, age
// and join date, and his career record from `mrhm` (the season's official matches when that
// section cannot be used).
#include "t3db/cells.hpp"
#include "club/club_matches.hpp"
#include "club/club_parts.hpp"
#include "career/player_names.hpp"
#include "season/season_math.hpp"
#include "season/season_sections.hpp"
#include "vnk/core/text.hpp"

namespace vnk::save {

namespace {

constexpr std::int64_t kUserManagerId = 9999;
// A 32-bit entry count n sits here, followed by n entries of 20 bytes from offset 183. Then come a
// flag byte at 183 + 20n, a 32-bit season count right after it, and the season records from 202 +
// 20n. For n = 2 these are at 223, 224 and 242.
constexpr std::size_t kRecordListAt = 179;
constexpr std::size_t kEntrySize = 20;
// Together with the season limit, this keeps the computed offsets small, so a garbage count is
// refused before it is used to find the flag.
constexpr std::uint32_t kMaxEntries = 9'999;
constexpr std::size_t kSeasonRecordSize = 50;
constexpr std::uint32_t kMaxSeasons = 199;

// `seasons` stays empty when the record is built from this season's matches; just the `mrhm`
// reader sets it.
struct CareerRecord {
  std::optional<std::int64_t> seasons;
  std::int64_t games = 0, w = 0, d = 0, l = 0, gf = 0, ga = 0;
};

// Adds up the season records of `mrhm`. It returns none as soon as the layout or the totals do not
// fit, and `build_manager` then falls back to `season_record`.
std::optional<CareerRecord> read_manager_record(ByteView mrhm) {
  if (mrhm.size() < kRecordListAt + 4) return std::nullopt;
  const std::uint32_t n = core::ByteReader(mrhm).u32_at(kRecordListAt);
  if (n > kMaxEntries) return std::nullopt;
  const std::size_t flag_at = kEntrySize * n + 183;
  // The order matters: the flag's offset is checked before the flag is read, and the last test
  // makes room for the flag and the four bytes of the season count.
  if (flag_at >= mrhm.size() || mrhm[flag_at] != 1 || flag_at + 5 > mrhm.size()) return std::nullopt;
  const std::uint32_t s = core::ByteReader(mrhm).u32_at(flag_at + 1);
  if (s < 1 || s > kMaxSeasons) return std::nullopt;
  CareerRecord r;
  std::int64_t read = 0;
  for (std::size_t k = 0; k < s; ++k) {
    const std::size_t at = kEntrySize * n + 202 + kSeasonRecordSize * k;
    // Offset 9 is the last byte used of a record. Data that ends early stops the loop, and the
    // seasons read up to then still count.
    if (at + 9 >= mrhm.size()) break;
    r.games += mrhm[at];
    r.w += mrhm[at + 1];
    r.d += mrhm[at + 2];
    r.gf += core::ByteReader(mrhm).u16_at(at + 3);
    r.ga += core::ByteReader(mrhm).u16_at(at + 5);
    // Losses do not follow wins and draws directly; the two 16-bit goal totals lie between them.
    r.l += mrhm[at + 9];
    ++read;
  }
  // Wins, draws and losses must add up to the games, for example 20 + 10 + 8 = 38. This catches
  // data read at the wrong place.
  if (read == 0 || r.w + r.d + r.l != r.games) return std::nullopt;
  // When the section ends early the count is that of the records read: 3 if 5 were announced and 3
  // were present.
  r.seasons = read == s ? std::int64_t{s} : read;
  return r;
}

// Counts the club's played matches without friendlies. Results come from `result_letter`, so a
// shoot-out win is a win, while the goals leave the penalties out.
CareerRecord season_record(const ClubContext& ctx) {
  CareerRecord r;
  for (const ClubMatch* m : team_played_matches(ctx.matches, ctx.club, true, *ctx.comps)) {
    ++r.games;
    const std::string_view letter = result_letter(*m, ctx.club);
    if (letter == "W") {
      ++r.w;
    } else if (letter == "L") {
      ++r.l;
    } else {
      ++r.d;
    }
    const TeamScore s = score_for(*m, ctx.club);
    r.gf = wrap_add(r.gf, s.gf);
    r.ga = wrap_add(r.ga, s.ga);
  }
  return r;
}

// The common name takes precedence. Otherwise first name and surname are joined, and the outer
// trim removes the joining space when one of them is empty.
std::string manager_name(const Table& t, std::size_t row) {
  const auto text = [&](std::string_view column) {
    return std::string(core::trim(cells::text_of(t, row, cells::column(t, column))));
  };
  std::string name = text("commonname");
  if (!name.empty()) return name;
  return std::string(core::trim(text("firstname") + " " + text("surname")));
}

// The rows of [first, end) whose `managerid` is the user's manager id.
std::vector<std::size_t> user_manager_rows(const Table& t, std::size_t first, std::size_t end) {
  std::vector<std::size_t> out;
  const cells::Column id = cells::column(t, "managerid");
  for (std::size_t row = first; row < end && row < t.row_count; ++row) {
    if (cells::int_opt(t, row, id) == kUserManagerId) out.push_back(row);
  }
  return out;
}

}  // namespace

std::optional<ManagerView> build_manager(const ClubContext& ctx) {
  const Table* t = find_table(squad_db(*ctx.save), "manager");
  if (t == nullptr) return std::nullopt;
  const std::vector<std::size_t> rows = user_manager_rows(*t, 0, t->row_count);
  if (rows.empty()) return std::nullopt;
  // Several rows may carry the user's id. The one whose team is `ctx.club` is preferred, and the
  // first row serves when none matches.
  std::size_t row = rows.front();
  const cells::Column team = cells::column(*t, "teamid");
  for (const std::size_t r : rows) {
    if (cells::int_opt(*t, r, team) == ctx.club) {
      row = r;
      break;
    }
  }
  const auto cell = [&](std::string_view column) { return cells::int_opt(*t, row, cells::column(*t, column)); };
  ManagerView m;
  m.name = manager_name(*t, row);
  m.nationality_id = cell("nationality").value_or(0);
  m.nationality = nation_name(*ctx.names, m.nationality_id);
  // Dates are stored as day counts, and zero or less means no date, so the age stays empty.
  if (const auto birth = cell("birthdate"); birth && *birth > 0) m.age = age_on(civil_date_from_days(*birth), ctx.today);
  if (const auto joined = cell("managerjointeamdate"); joined && *joined > 0) {
    const CivilDate date = civil_date_from_days(*joined);
    // A join date later than `ctx.today` is left out; one on the same day is kept.
    if (civil_day_count(date) <= civil_day_count(ctx.today)) m.since = format_civil_date(date);
  }
  const std::optional<ByteView> mrhm = find_section(*ctx.save, "mrhm");
  std::optional<CareerRecord> record = mrhm ? read_manager_record(*mrhm) : std::nullopt;
  if (!record) record = season_record(ctx);
  m.seasons = record->seasons;
  m.games = record->games;
  m.w = record->w;
  m.d = record->d;
  m.l = record->l;
  m.gf = record->gf;
  m.ga = record->ga;
  return m;
}

}  // namespace vnk::save
