/*
 * Builds the rows, sums and small lookups of the club view from the squad index, the match list,
 * the competition tree and the embedded comma-separated tables. The row builders look a player up
 * in the squad index first and give nothing for an id outside it, so a collected list can be
 * shorter than the ids passed in. Lists keep the order of their input and nothing here sorts them.
 * The table readers work in steps: text is split into lines, a line into pieces, and the pieces
 * that parse as integers are kept. No state is held between calls.
 */
#include "club/club_rows.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "club/club_matches.hpp"
#include "season/season_math.hpp"
#include "vnk/core/text.hpp"

namespace vnk::save {

std::string int_to_text(std::int64_t n) { return fmt::format("{}", n); }

std::vector<std::int64_t> stages_of_competition(const CompetitionTree& tree, std::int64_t id) {
  std::vector<std::int64_t> out;
  for (const auto& [node_id, node] : tree) {
    // The node itself is skipped even when its competition resolves to its own id, so the result
    // holds stages only.
    if (node_id != id && competition_of_stage(node_id, tree) == id) out.push_back(node_id);
  }
  return out;
}

std::unordered_set<std::int64_t> competition_family(const CompetitionTree& tree, std::int64_t id) {
  const std::vector<std::int64_t> stages = stages_of_competition(tree, id);
  std::unordered_set<std::int64_t> out(stages.begin(), stages.end());
  // The stage list leaves `id` out, so it is added here; the family therefore holds `id` even when
  // the tree has no such node.
  out.insert(id);
  return out;
}

std::optional<std::int64_t> min_key_with_text(const CompetitionTree& tree, std::string_view text) {
  std::optional<std::int64_t> best;
  for (const auto& [id, node] : tree) {
    // The whole tree is scanned and the smallest match kept, so the result does not depend on the
    // tree's iteration order.
    if (is_competition_node_named(text, node) && (!best || id < *best)) best = id;
  }
  return best;
}

std::optional<FitnessRow> fitness_row(const SquadIndex& squad, const FitnessMap& fitness, const PlayerSet& out,
                                      std::int64_t playerid) {
  const auto it = squad.find(playerid);
  if (it == squad.end()) return std::nullopt;
  FitnessRow r;
  r.name = it->second.name;
  r.position = std::string(position_label(it->second.position));
  r.playerid = playerid;
  r.overall = it->second.overall;
  const auto f = fitness.find(playerid);
  // A player without a fitness entry counts as fully fit, 100.
  r.fitness = f == fitness.end() ? 100 : f->second;
  // Being in `out` only marks the row; the player still gets one.
  r.out = out.contains(playerid);
  return r;
}

std::vector<FitnessRow> collect_fitness_rows(const SquadIndex& squad, const FitnessMap& fitness, const PlayerSet& out,
                                             const std::vector<std::int64_t>& ids) {
  std::vector<FitnessRow> rows;
  for (const std::int64_t id : ids) {
    if (auto r = fitness_row(squad, fitness, out, id)) rows.push_back(std::move(*r));
  }
  return rows;
}

std::optional<WageRow> wage_row(const SquadIndex& squad, std::int64_t playerid) {
  const auto it = squad.find(playerid);
  if (it == squad.end() || it->second.wage <= 0) return std::nullopt;
  WageRow r;
  r.name = it->second.name;
  r.position = std::string(position_label(it->second.position));
  // A year of 2000 or less leaves the contract text at its default; 2027 gives "06/2027".
  if (it->second.contract_until > 2000) r.contract_until = "06/" + int_to_text(it->second.contract_until);
  r.playerid = playerid;
  r.wage_week = it->second.wage;
  return r;
}

std::vector<WageRow> collect_wage_rows(const SquadIndex& squad, const std::vector<std::int64_t>& ids) {
  std::vector<WageRow> rows;
  for (const std::int64_t id : ids) {
    if (auto r = wage_row(squad, id)) rows.push_back(std::move(*r));
  }
  return rows;
}

// Unlike wage_row this does not drop wages of zero or less, and an id listed twice is counted
// twice, so the bill need not equal the sum of the wage rows.
std::int64_t wage_bill(const SquadIndex& squad, const std::vector<std::int64_t>& ids) {
  std::int64_t sum = 0;
  for (const std::int64_t id : ids) {
    if (const auto it = squad.find(id); it != squad.end()) sum = wrap_add(sum, it->second.wage);
  }
  return sum;
}

std::vector<MissedMatchRow> collect_missed_match_rows(const MatchRefs& matches, std::uint32_t before,
                                                      std::int64_t teamid, const TeamNames& teams,
                                                      const CompetitionLookup& comps) {
  std::vector<MissedMatchRow> rows;
  for (const ClubMatch* m : matches) {
    // Strictly earlier dates only: a match on the day `before` gives no row. YYYYMMDD numbers
    // compare in calendar order.
    if (m->date >= before) continue;
    // The opponent is the side that is not `teamid`. The list must hold only matches of that team,
    // since for any other match the home side would be named.
    const std::int64_t opp = m->home_teamid == teamid ? m->away_teamid : m->home_teamid;
    rows.push_back({match_date_text(m->date), team_name_or_id(teams, opp), comps.name(m->compobjid)});
  }
  return rows;
}

void push_key_player_row(std::vector<KeyPlayerRow>& rows, const SquadIndex& squad, std::int64_t playerid,
                         std::string stat, std::string_view stat_label) {
  const auto it = squad.find(playerid);
  if (it == squad.end()) return;
  rows.push_back({it->second.name, std::string(position_label(it->second.position)), std::move(stat),
                  std::string(stat_label), playerid, it->second.overall});
}

std::vector<FigureEntry> collect_stat_entries(const std::map<std::int64_t, OpponentFigures>& figures) {
  // The map iterates by ascending player id, so the entries come out in that order.
  return {figures.begin(), figures.end()};
}

std::vector<RatedEntry> collect_rated_entries(const std::map<std::int64_t, OpponentFigures>& figures) {
  std::vector<RatedEntry> out;
  for (const auto& entry : figures) {
    // Also keeps the division below away from a zero count. A rating sum of 22.5 over 3
    // appearances gives 7.5; with 2 appearances the player is left out.
    if (entry.second.rated_app < 3) continue;
    out.emplace_back(entry, entry.second.rating_sum / static_cast<double>(entry.second.rated_app));
  }
  return out;
}

std::vector<std::int64_t> collect_unpicked_players(const std::vector<std::int64_t>& ids,
                                                   const std::unordered_set<std::int64_t>& picked) {
  std::vector<std::int64_t> out;
  for (const std::int64_t id : ids) {
    if (!picked.contains(id)) out.push_back(id);
  }
  return out;
}

// The cut compounds from place to place. With a prize of 1000 and 10 percent, place 1 has 0 steps
// and gets 1000, place 2 gets 900 and place 3 gets 1000 * 0.9 * 0.9 = 810.
std::int64_t prize_amount(std::int64_t prize, std::int64_t percent, std::int64_t position) {
  // The subtraction is done unsigned because the smallest signed position minus 1 would overflow,
  // which is undefined; the result is then cut to its low 32 bits.
  const auto steps = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(position) - 1));
  const double factor = std::pow(1.0 + static_cast<double>(percent) / -100.0, steps);
  double amount = static_cast<double>(prize) * factor;
  // Written as a negated test because every comparison with NaN is false. A percent above 100
  // makes the base negative, so 150 percent at place 2 gives a factor of -0.5 and ends as 0.
  if (!(amount > 0)) amount = 0;  // also a value that is not a number
  amount = std::round(amount);
  // The literal is 2^63, the first double past the 64-bit range. Converting such a value would be
  // undefined, so it is capped before the cast.
  if (amount >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(amount);
}

std::vector<PrizeRow> prize_amounts(const std::vector<PrizeCandidate>& candidates, std::int64_t prize,
                                    std::int64_t percent, std::optional<std::int64_t> current_position) {
  std::vector<PrizeRow> rows;
  rows.reserve(candidates.size());
  for (const PrizeCandidate& c : candidates) {
    // An absent current position equals no place, so then no row is marked as current.
    rows.push_back({c.label, c.position, prize_amount(prize, percent, c.position), current_position == c.position});
  }
  return rows;
}

// The lines are views into `text`, which must outlive them. Empty lines in the middle are kept:
// "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string_view> csv_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      // The last line has no LF and is taken as it stands, including a CR at its end.
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::optional<std::int64_t> parse_csv_integer(std::string_view text) {
  const bool negative = text.starts_with('-');
  const std::string_view digits = negative || text.starts_with('+') ? text.substr(1) : text;
  // Checking the rest after one sign rejects "+-5" and "--5" as well as a lone sign.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // from_chars accepts a leading minus but no plus, so the plus is dropped. The minus stays in,
  // which lets the smallest 64-bit value parse.
  const std::string_view number = negative ? text : digits;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  // A number outside the 64-bit range is refused, not clamped.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return v;
}

// Pieces that are not integers vanish without leaving a gap, so "x, 4,,7" gives 4 and 7, and an
// index in the result is not a column number.
std::vector<std::int64_t> collect_csv_integers(std::string_view line) {
  std::vector<std::int64_t> out;
  while (true) {
    const std::size_t comma = line.find(',');
    // Without a further comma `comma` is npos, and substr then takes the whole rest, so the last
    // piece is read before the loop ends.
    if (const auto v = parse_csv_integer(core::trim(line.substr(0, comma)))) out.push_back(*v);
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace vnk::save
