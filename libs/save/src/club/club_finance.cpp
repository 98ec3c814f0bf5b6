// The club's money as `mnft` stores it, the six highest weekly wages of the squad, and the
// league prize by final place estimated from the prize table.
#include <array>

#include "club/club_parts.hpp"
#include "club/club_rows.hpp"
#include "club/club_texts.hpp"
#include "season/season_sections.hpp"

namespace vnk::save {

namespace {

// The highest fixed offset read is the team id, whose four bytes end exactly here: 2044 + 4 =
// 2048. One size check against this value therefore covers all the reads in the block.
constexpr std::size_t kMoneyBlockSize = 2048;
constexpr std::size_t kMoneyTeamAt = 2044;
// Byte offsets into `mnft`. The wage bill is read as 32 bits, the other amounts as 64 bits, and
// the offsets need not be aligned.
constexpr std::size_t kWageBillAt = 1922;
constexpr std::size_t kClubWorthAt = 1983;
constexpr std::size_t kStartBudgetAt = 1991;
constexpr std::size_t kBudgetAt = 2016;
constexpr std::array<std::size_t, 4> kIncomeAt = {72, 80, 120, 128};
constexpr std::array<std::size_t, 6> kExpenseAt = {92, 100, 108, 148, 164, 172};
constexpr std::uint64_t kAmountCeiling = 1'000'000'000'000;
constexpr std::size_t kTopWages = 6;

// The value is read unsigned, so a negative number stored there appears as a huge one and is
// refused by the ceiling. 999,999,999,999 passes, 1,000,000,000,000 does not, and zero is a valid
// amount.
std::optional<std::int64_t> amount_at(ByteView mnft, std::size_t at) {
  if (at + 8 > mnft.size()) return std::nullopt;
  const std::uint64_t v = core::ByteReader(mnft).u64_at(at);
  if (v >= kAmountCeiling) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// The sum of the amounts; none when one is invalid (the ceiling keeps the sum far from overflow).
template <std::size_t N>
std::optional<std::int64_t> amount_sum(ByteView mnft, const std::array<std::size_t, N>& offsets) {
  std::int64_t sum = 0;
  for (const std::size_t at : offsets) {
    const std::optional<std::int64_t> v = amount_at(mnft, at);
    if (!v || __builtin_add_overflow(sum, *v, &sum)) return std::nullopt;
  }
  return sum;
}

// Fills the money fields only when the block is complete and names `ctx.club` as its team.
// Otherwise they stay empty, and just the wage bill can still be filled, from the squad.
void read_money_block(const ClubContext& ctx, FinanceView& out) {
  const std::optional<ByteView> mnft = find_section(*ctx.save, "mnft");
  // The size test has to come before the team id is read, because that read reaches the last bytes
  // of the block.
  if (mnft && mnft->size() >= kMoneyBlockSize &&
      static_cast<std::int64_t>(core::ByteReader(*mnft).u32_at(kMoneyTeamAt)) == ctx.club) {
    out.transfer_budget = amount_at(*mnft, kBudgetAt);
    out.start_transfer_budget = amount_at(*mnft, kStartBudgetAt);
    out.club_worth = amount_at(*mnft, kClubWorthAt);
    // A stored zero counts as no wage bill, which lets the squad sum below supply it.
    if (const std::uint32_t bill = core::ByteReader(*mnft).u32_at(kWageBillAt); bill != 0) out.wage_bill_week = bill;
    out.income_season = amount_sum(*mnft, kIncomeAt);
    out.expense_season = amount_sum(*mnft, kExpenseAt);
  }
  if (!out.wage_bill_week) {
    const std::int64_t bill = wage_bill(ctx.squad, ctx.squad_of(ctx.club));
    if (bill > 0) out.wage_bill_week = bill;
  }
}

struct PrizeLine {
  std::int64_t prize = 0;
  std::int64_t percent = 0;
};

// A usable line has exactly three integers: competition id, prize and percent. The id may be that
// of any member of `family`, the prize must be positive, and the first such line wins.
std::optional<PrizeLine> league_prize_line(std::string_view table, const std::unordered_set<std::int64_t>& family) {
  for (const std::string_view line : csv_lines(table)) {
    if (line.starts_with('#')) continue;
    const std::vector<std::int64_t> v = collect_csv_integers(line);
    if (v.size() == 3 && v[1] > 0 && family.contains(v[0])) return PrizeLine{v[1], v[2]};
  }
  return std::nullopt;
}

// Lists the final places worth showing, in rising order and each once. With 20 teams and the club
// in 7th, the places are 1, 4, 7, 10 and 20, the middle being (20 + 1) / 2 = 10.
std::vector<PrizeCandidate> prize_places(const ClubLeague& league) {
  // An unknown team count of 0 is taken as 1, so the last place becomes 1 and merges with the
  // champion's row.
  const std::int64_t teams = league.teams == 0 ? 1 : static_cast<std::int64_t>(league.teams);
  std::vector<PrizeCandidate> c;
  c.push_back({std::string(club_texts::kPrizeChampion), 1});
  if (teams >= 8) c.push_back({std::string(club_texts::kPrizeTopFour), 4});
  if (league.position && *league.position >= 2 && *league.position != 4) {
    c.push_back({club_texts::prize_current_place(*league.position), *league.position});
  }
  if (teams >= 10) c.push_back({std::string(club_texts::kPrizeMidTable), (teams + 1) / 2});
  c.push_back({std::string(club_texts::kPrizeLast), teams});
  sort_prize_candidates(c);
  std::vector<PrizeCandidate> out;
  // Just neighbours are compared, so this relies on the sort above. That sort is stable, so of two
  // labels for one place the one added first stays: a club in 10th of 20 keeps its current-place
  // label and the mid-table one is dropped.
  for (PrizeCandidate& candidate : c) {
    if (out.empty() || out.back().position != candidate.position) out.push_back(std::move(candidate));
  }
  return out;
}

void estimate_prize(const ClubContext& ctx, std::string_view prize_table, FinanceView& out) {
  if (!ctx.league) return;
  const auto line = league_prize_line(prize_table, competition_family(ctx.comps->tree(), ctx.league->compobjid));
  if (!line) return;
  out.prize = prize_amounts(prize_places(*ctx.league), line->prize, line->percent, ctx.league->position);
  out.prize_note = club_texts::prize_note(line->percent);
}

}  // namespace

// Returns none when budget, club worth, wages and prizes are all missing; a wage bill or season
// totals alone do not make a view.
std::optional<FinanceView> build_finance(const ClubContext& ctx, std::string_view prize_table) {
  FinanceView out;
  read_money_block(ctx, out);
  estimate_prize(ctx, prize_table, out);
  out.top_wages = collect_wage_rows(ctx.squad, ctx.squad_of(ctx.club));
  sort_wage_rows(out.top_wages);
  // The cut must follow the sort, or it would keep six arbitrary wages instead of the six highest.
  if (out.top_wages.size() > kTopWages) out.top_wages.resize(kTopWages);
  if (!out.transfer_budget && !out.club_worth && out.top_wages.empty() && out.prize.empty()) return std::nullopt;
  return out;
}

}  // namespace vnk::save
