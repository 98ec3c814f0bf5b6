/*
 * Builds the season summary of a career from the save's sections, with the running game's data
 * taking the place of the save's statistics and played fixtures when it is supplied. The calendar
 * is settled first, as the season label, the award rankings and the player rows depend on it.
 * Competitions and standings follow, then the awards, which read the finished standings, and last
 * the player statistics rows. There is no summary without sections, without a current date or for
 * an edition other than Fc27, and the separate season date query applies the same conditions.
 */
#include "career/career_summary.hpp"

#include <algorithm>
#include <future>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "career/analysis_steps.hpp"
#include "season/award_scores.hpp"
#include "error_texts.hpp"
#include "career/player_index.hpp"
#include "season/season_lines.hpp"
#include "season/season_lists.hpp"
#include "season/season_sections.hpp"
#include "season/standings.hpp"
#include "vnk/core/workers.hpp"

namespace vnk::save {

namespace {

// `start` is the save's own start date when it has one, so it need not be 1 July.
struct SeasonCalendar {
  CivilDate current;
  CivilDate start;
};

// 1 July of the year the season of `date` began in (the year before, for January to June).
std::int64_t season_year_of(const CivilDate& date) { return std::int64_t{date.year} - (date.month < 7 ? 1 : 0); }
CivilDate first_of_july(std::int64_t year) { return CivilDate{static_cast<std::int32_t>(year), 7, 1}; }

// The current date and the season start: `mdlc` first, then the save's header date; the
// running game's date moves both.
std::optional<SeasonCalendar> season_calendar(const CareerSave& save, const LiveCareerInput* live) {
  SeasonDates mdlc;
  if (const auto bytes = find_tagged_section(save, "mdlc", 30)) mdlc = read_season_dates(*bytes);
  std::optional<CivilDate> current = mdlc.current;
  // The header date stands in only for a missing current date; a start date found in `mdlc` is
  // still used with it.
  if (!current && save.date_valid) current = CivilDate{save.year, save.month, save.day};
  if (!current) return std::nullopt;
  // Without a stored start, 10 March 2026 belongs to the season of 2025 and gives 1 July 2025.
  SeasonCalendar c{*current, mdlc.start ? *mdlc.start : first_of_july(season_year_of(*current))};
  if (live != nullptr) {
    c.current = live->date;
    // The start moves only when the live date falls in another season, so a stored start day
    // survives within the same one. With a start in 2025, a live date of 2 July 2026 moves it to 1
    // July 2026.
    if (season_year_of(live->date) != c.start.year) c.start = first_of_july(season_year_of(live->date));
  }
  return c;
}

// "2025/26": the start year, then the following year's last two digits.
std::string season_label(std::int32_t start_year) {
  // Widened first, so adding 1 to the largest 32-bit year cannot overflow. 1999 gives 0, printed
  // as "1999/00"; a negative year leaves a negative remainder, which the next line brings into
  // 0..99.
  std::int64_t next = (std::int64_t{start_year} + 1) % 100;
  if (next < 0) next += 100;
  return fmt::format("{}/{:02}", start_year, next);
}

// `ranking` points into `pass`, so `pass` has to live until the last list is built. Only its
// totals are moved out; the place bonuses and tallies are still read below.
void add_award_lists(CareerSummary& out, AwardPass pass, const PlayerIndex& players, const SeasonCalendar& calendar,
                     const TeamNames& teams, const PlayerTeams& player_club) {
  const std::vector<PlayerSeasonTotals> totals = collect_season_totals(std::move(pass.totals));
  out.leaders = build_season_leaders(totals, teams, players);
  const RankingContext ranking{&players, calendar.current, calendar.start, &pass.place_bonus, &teams};
  std::vector<RankedAward> ranked = collect_award_rankings(totals, largest_official_matches(totals), ranking);
  std::vector<RankedAward> young;
  // The under-21 entries are copied before the overall ranking is cut to kAwardRankingLimit. Taken
  // afterwards, young players ranked below that limit would be lost from their own list.
  std::copy_if(ranked.begin(), ranked.end(), std::back_inserter(young), [](const RankedAward& r) { return r.under21; });
  order_award_rankings(ranked, kAwardRankingLimit);
  order_award_rankings(young, kAwardRankingLimit);
  out.ballon_dor = take_ballon_dor_rows(ranked, ranking);
  out.kopa = kopa_rows(young, ranking);
  out.golden_shoe = golden_shoe_rows(pass.tallies, player_club, teams);
}

}  // namespace

std::optional<CivilDate> summary_season_date(const CareerSave& save, const SeasonSections* sections,
                                            const LiveCareerInput* live) {
  if (sections == nullptr || save.edition != core::GameEdition::Fc27) return std::nullopt;
  const std::optional<SeasonCalendar> calendar = season_calendar(save, live);
  if (!calendar) return std::nullopt;
  // The round trip through text applies the range check of parse_season_date: a month outside
  // 1..12 or a day outside 1..31 gives no date.
  return parse_season_date(format_civil_date(calendar->current));
}

// `sections` and `live` may be null; the other pointers read here are dereferenced unchecked and
// must be set by the caller.
std::optional<CareerSummary> build_career_summary(const CareerSummaryInput& in) {
  const CareerSave& save = *in.save;
  const SeasonSections* sections = in.sections;
  const NameResolver& names = *in.names;
  const std::optional<std::int64_t> user_teamid = in.user_teamid;
  const TeamNames& teams = *in.teams;
  const LeagueMap& leagues = *in.leagues;
  const PlayerTeams& player_club = *in.player_club;
  const LiveCareerInput* live = in.live;
  const PlayerIndexWhenNeeded& indexed = in.players;
  if (sections == nullptr || save.edition != core::GameEdition::Fc27) return std::nullopt;
  const std::optional<SeasonCalendar> calendar = season_calendar(save, live);
  if (!calendar) return std::nullopt;
  CareerSummary out;
  out.live = live != nullptr;
  out.date = format_civil_date(calendar->current);
  out.season_start = calendar->start.year;
  out.season_label = season_label(calendar->start.year);
  out.user_teamid = user_teamid;

  // This one object is passed through the competition list, the standings and the awards, and the
  // player rows read its `known` at the end, so it has to outlive all of them.
  SeasonCompetitions competitions{&sections->tree, &leagues, build_country_node_map(sections->tree, leagues), {}};
  const UefaRanks ranks = uefa_ranks(*in.nation_coefficients);
  const SeasonLines lines =
      live != nullptr ? read_live_stat_lines(live->slots) : read_save_stat_lines(sections->mecf, sections->table_start);
  // An index is built here only when the caller supplies no way to get one; the lambda below hides
  // which of the two is in use.
  std::optional<PlayerIndex> own_index;
  if (!indexed) own_index.emplace(index_all_players(find_table(squad_db(save), "players"), names));
  const auto players = [&]() -> const PlayerIndex& { return own_index ? *own_index : indexed(); };
  SeasonFixtures fixtures = group_fixtures(sections->fixtures, sections->tree);
  // Only the played fixtures are replaced; the rest of the grouping still comes from the save.
  if (live != nullptr) fixtures.played = live_played_fixtures(live->fixtures);

  out.competitions = collect_competitions(lines, fixtures.played, competitions);
  sort_competitions(out.competitions);
  // The order of the statistics rows is found beside the standings and award races.
  auto stat_order = core::on_worker([&] { return player_stat_order(lines.slots); });
  if (live != nullptr) {
    apply_live_standings(*live, user_teamid, teams, competitions, out.standings);
  } else {
    const FixtureStandingsInput in{&fixtures, &sections->slots, &lines.competition_matches, &teams, user_teamid};
    add_fixture_standings(in, competitions, out.standings);
  }
  sort_standings_tables(out.standings);

  // Takes the address of `out.standings`, so the tables must be complete and sorted by now.
  AwardPass pass = accumulate_awards(
      AwardInputs{&out.standings, &lines.slots, &competitions, &ranks, &players(), &names, &player_club});
  // Moving `pass` into a by-value parameter is what frees its data when the call ends.
  add_award_lists(out, std::move(pass), players(), *calendar, teams, player_club);
  // The rows are built once the award pass is let go: the two are the summary's largest
  // working data. (On one thread: built on several, their names' and teams' copies wait on
  // each other in the allocator.)
  out.player_stats = build_player_stat_rows(
      lines.slots, stat_order.get(),
      PlayerStatContext{&players(), &names, &competitions.known, &teams, calendar->current, user_teamid});
  out.formula = std::string(texts::kAwardFormula);
  return out;
}

}  // namespace vnk::save
