/*
 * Turns fixture entries into matches that carry team ids, then answers questions about one team
 * from that list. The selections hold pointers into the caller's vector, so it must outlive them
 * and must not be resized meanwhile. Scores, result letters and ratings all look at a match
 * through `score_for`, which puts the asked team's figures first. Status 0 means not yet played,
 * and status 3 lets penalties decide a level match. `team_ratings` combines these matches with the
 * `teams` table, the squad index and the career summary, leaving empty each figure that has no
 * data.
 */
#include "club/club_matches.hpp"

#include <fmt/format.h>

#include "t3db/cells.hpp"
#include "club/club_orders.hpp"
#include "season/season_math.hpp"

namespace vnk::save {

namespace {

bool plays_in(const ClubMatch& m, std::int64_t teamid) { return m.home_teamid == teamid || m.away_teamid == teamid; }

}  // namespace

std::vector<ClubMatch> club_matches(const std::vector<FixtureEntry>& entries, const TeamSlots& slots,
                                    const CompetitionTree& tree) {
  std::vector<ClubMatch> out;
  out.reserve(entries.size());
  for (const FixtureEntry& e : entries) {
    const std::optional<std::int64_t> home = slots.team_of(e.home_slot);
    if (!home) continue;
    const std::optional<std::int64_t> away = slots.team_of(e.away_slot);
    if (!away) continue;
    ClubMatch m;
    m.slot = e.slot;
    // A fixture names its stage; mapping it to the competition lets matches from different stages
    // share one id.
    m.compobjid = competition_of_stage(e.compobjid, tree);
    m.home_teamid = *home;
    m.away_teamid = *away;
    m.home_goals = e.home_goals;
    m.away_goals = e.away_goals;
    m.home_pen = e.home_pens;
    m.away_pen = e.away_pens;
    m.date = static_cast<std::uint32_t>(e.date);
    m.time = e.time;
    m.status = e.status;
    out.push_back(m);
  }
  return out;
}

bool passes_friendly_filter(bool leave_out_friendlies, const ClubMatch& m, const CompetitionLookup& comps) {
  return !leave_out_friendlies || !comps.is_friendly(m.compobjid);
}

// Any status other than 0 counts as played. The result is sorted here, which lets `last_matches`
// take the most recent ones from the end.
MatchRefs team_played_matches(const std::vector<ClubMatch>& matches, std::int64_t teamid, bool leave_out_friendlies,
                              const CompetitionLookup& comps) {
  MatchRefs out;
  for (const ClubMatch& m : matches) {
    if (m.status != 0 && plays_in(m, teamid) && passes_friendly_filter(leave_out_friendlies, m, comps)) {
      out.push_back(&m);
    }
  }
  sort_matches(out);
  return out;
}

MatchRefs team_coming_matches(const std::vector<ClubMatch>& matches, std::int64_t teamid) {
  MatchRefs out;
  for (const ClubMatch& m : matches) {
    if (m.status == 0 && plays_in(m, teamid)) out.push_back(&m);
  }
  return out;
}

void team_competitions(const std::vector<ClubMatch>& matches, std::int64_t teamid, std::set<std::int64_t>& out) {
  for (const ClubMatch& m : matches) {
    if (plays_in(m, teamid)) out.insert(m.compobjid);
  }
}

TeamScore score_for(const ClubMatch& m, std::int64_t teamid) {
  if (teamid == m.home_teamid) return {m.home_goals, m.away_goals, m.home_pen, m.away_pen};
  return {m.away_goals, m.home_goals, m.away_pen, m.home_pen};
}

// Goals decide first. A 1-1 with penalties 4-2 is "W" for the side with 4 when the status is 3,
// and "D" with any other status; level penalties also give "D".
std::string_view result_letter(const ClubMatch& m, std::int64_t teamid) {
  const TeamScore s = score_for(m, teamid);
  if (s.gf > s.ga) return "W";
  if (s.gf < s.ga) return "L";
  if (s.pf == s.pa || m.status != 3) return "D";
  return s.pf > s.pa ? "W" : "L";
}

std::vector<std::string> result_letters(const MatchRefs& matches, std::int64_t teamid) {
  std::vector<std::string> out;
  out.reserve(matches.size());
  for (const ClubMatch* m : matches) out.emplace_back(result_letter(*m, teamid));
  return out;
}

MatchRefs last_matches(MatchRefs matches, std::size_t n) {
  // The size test keeps the iterator arithmetic inside the list. With 8 matches and n = 5, the
  // first 3 are erased.
  if (matches.size() > n) matches.erase(matches.begin(), matches.end() - static_cast<std::ptrdiff_t>(n));
  return matches;
}

std::string match_date_text(std::uint32_t yyyymmdd) {
  const std::optional<CivilDate> d = decode_yyyymmdd(yyyymmdd);
  return d ? format_civil_date(*d) : std::string();
}

// 1945 becomes "19:45" and 905 becomes "09:05".
std::string match_time_text(std::uint16_t time) { return fmt::format("{:02}:{:02}", time / 100, time % 100); }

// January and February count as months 13 and 14 of the year before, which puts the leap day at
// the end of the counted year. The month term then gives the days before each month from March on:
// 0 for March, 31 for April, 61 for May. From 28 February to 1 March 2024 the count grows by 2.
// Use it for differences and comparisons, not as the day number stored in the tables.
std::int64_t civil_day_count(const CivilDate& date) {
  std::int64_t y = date.year;
  std::int64_t m = date.month;
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  return 365 * y + y / 4 - y / 100 + y / 400 + (153 * m - 457) / 5 + date.day;
}

std::optional<std::vector<std::pair<bool, std::int64_t>>> team_row_values(const Database& db, std::int64_t teamid,
                                                                          std::initializer_list<std::string_view> columns) {
  const Table* t = find_table(db, "teams");
  if (t == nullptr) return std::nullopt;
  const cells::Column id = cells::column(*t, "teamid");
  if (!id) return std::nullopt;
  for (std::size_t row = 0; row < t->row_count; ++row) {
    if (cells::int_opt(*t, row, id) != teamid) continue;
    std::vector<std::pair<bool, std::int64_t>> out;
    out.reserve(columns.size());
    for (const std::string_view name : columns) {
      const std::optional<std::int64_t> v = cells::int_opt(*t, row, cells::column(*t, name));
      // A missing or non-integer cell still adds a pair, (false, 0), so the result lines up with
      // `columns` and callers can index it by position.
      out.emplace_back(v.has_value(), v.value_or(0));
    }
    return out;
  }
  return std::nullopt;
}

std::optional<std::int32_t> player_age_at(const SquadIndex& squad, std::int64_t playerid, const CivilDate& date) {
  const auto it = squad.find(playerid);
  if (it == squad.end() || !it->second.birth_date) return std::nullopt;
  return age_on(*it->second.birth_date, date);
}

// Friendlies are left out of the goal averages. Each group of figures is guarded on its own, so a
// missing one does not hold back the others.
TeamRatings team_ratings(const ClubContext& ctx, std::int64_t teamid) {
  TeamRatings out;
  const MatchRefs played = team_played_matches(ctx.matches, teamid, true, *ctx.comps);
  if (!played.empty()) {
    std::int64_t gf = 0, ga = 0;
    for (const ClubMatch* m : played) {
      const TeamScore s = score_for(*m, teamid);
      gf = wrap_add(gf, s.gf);
      ga = wrap_add(ga, s.ga);
    }
    const auto n = static_cast<double>(played.size());
    out.gf_pg = round_to(static_cast<double>(gf) / n, 100.0);
    out.ga_pg = round_to(static_cast<double>(ga) / n, 100.0);
  }
  // One column was asked for, so index 0 is its pair; the flag separates a stored rating from the
  // 0 that fills a gap.
  if (const auto row = team_row_values(squad_db(*ctx.save), teamid, {"overallrating"}); row && (*row)[0].first) {
    out.ovr = (*row)[0].second;
  }
  std::int64_t age_sum = 0, ages = 0;
  for (const std::int64_t playerid : ctx.squad_of(teamid)) {
    // Players without a known age are left out of both the sum and the count, so they do not pull
    // the average down.
    if (const auto age = player_age_at(ctx.squad, playerid, ctx.today)) {
      age_sum = wrap_add(age_sum, *age);
      ++ages;
    }
  }
  if (ages > 0) out.avg_age = round_to(static_cast<double>(age_sum) / static_cast<double>(ages), 10.0);
  if (ctx.summary != nullptr) {
    std::int64_t weight = 0;
    double sum = 0;
    for (const PlayerStatRow& r : ctx.summary->player_stats) {
      // Averages are weighted by rated appearances. Ten matches at 7.0 and two at 8.2 give (70 +
      // 16.4) / 12 = 7.2, not the plain mean of 7.6.
      if (r.teamid != teamid || !r.avg_rating) continue;
      weight = wrap_add(weight, r.rated_app);
      sum += static_cast<double>(r.rated_app) * *r.avg_rating;
    }
    // With no rated appearance there is nothing to divide by, and the rating stays empty.
    if (weight >= 1) out.avg_rating = round_to(sum / static_cast<double>(weight), 100.0);
  }
  return out;
}

}  // namespace vnk::save
