/*
 * Builds one row for each competition id of the season's lines and orders the rows by kind.
 * collect_competitions also fills the map that known_competition reads, so it must run before the
 * award pass, whose lines otherwise count as undescribed.
 */
#include <algorithm>

#include "season/season_lists.hpp"

namespace vnk::save {

std::vector<CompetitionRow> collect_competitions(const SeasonLines& lines, const IdCounts& played_fixtures,
                                                 SeasonCompetitions& competitions) {
  const auto count = [](const IdCounts& counts, std::int64_t id) {
    const auto it = counts.find(id);
    return it == counts.end() ? std::optional<std::int64_t>() : std::optional(it->second);
  };
  std::vector<CompetitionRow> rows;
  rows.reserve(lines.competitions.size());
  for (const std::int64_t id : lines.competitions) {
    CompetitionInfo info = describe_competition(id, *competitions.tree, *competitions.leagues, competitions.country_nodes);
    // The map gets its copy before the strings are moved into the row; afterwards info no longer
    // holds them.
    competitions.known.insert_or_assign(id, info);
    CompetitionRow row;
    row.compobjid = id;
    row.code = std::move(info.code);
    row.name = std::move(info.name);
    row.kind = std::move(info.kind);
    row.region = info.region;
    row.countryid = info.countryid;
    row.level = info.level;
    const std::optional<std::int64_t> played = count(played_fixtures, id);
    // A missing or non-positive fixture count gives way to the count from the statistics lines,
    // and that to 0.
    row.matches_played = played && *played > 0 ? *played : count(lines.competition_matches, id).value_or(0);
    row.players = count(lines.competition_lines, id).value_or(0);
    rows.push_back(std::move(row));
  }
  return rows;
}

void sort_competitions(std::vector<CompetitionRow>& rows) {
  // Leagues come first, and the id settles the order within a kind.
  std::stable_sort(rows.begin(), rows.end(), [](const CompetitionRow& a, const CompetitionRow& b) {
    const int ra = competition_kind_rank(a.kind), rb = competition_kind_rank(b.kind);
    if (ra != rb) return ra < rb;
    return a.compobjid < b.compobjid;
  });
}

}  // namespace vnk::save
