/*
 * Generates a deterministic season from a SeasonWorld: a tree of competition nodes, dated fixtures
 * and per-player statistic lines, finally turned into section bytes by write_mdlc and write_mecf.
 * make_synthetic_season sets the current day in a Builder, and build_competitions then adds nodes
 * and matches to it. Each played match draws its score from a seed and books that same score on
 * the players' lines, so lines and fixtures agree until one league is deliberately spoiled at the
 * end. Seeds come from the number of fixtures already present, so adding or reordering
 * competitions changes the results of those after them.
 */
#include "support/synthetic_season.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <tuple>

#include <fmt/format.h>

#include "support/season_writer.hpp"
#include "vnk/core/time.hpp"

namespace vnk::test {

namespace {

constexpr std::size_t kSquadSize = 26, kLineup = 14, kStarters = 11;
constexpr std::array<std::int64_t, 7> kCupNumbers = {201, 204, 206, 208, 210, 218, 219};

// Packs a day number into decimal digits: 15 July 2026 becomes 2026 * 10000 + 7 * 100 + 15 =
// 20260715.
std::uint32_t yyyymmdd(std::int64_t days) {
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  core::civil_from_days(days, y, m, d);
  return static_cast<std::uint32_t>(y * 10000 + m * 100 + d);
}

// Totals of one player for one team in one competition. `rating` is a sum over the `rated`
// matches, not an average.
struct Line {
  std::int64_t team = 0, player = 0, comp = 0;
  std::int64_t app = 0, rated = 0, mins = 0, rating = 0, goals = 0, assists = 0, motm = 0;
  std::int64_t yellow = 0, red = 0, clean = 0, saves = 0, conceded = 0;
};

// Holds the world by reference, so the world must outlive it. A node is identified by its index in
// `nodes`, which is why nodes are only appended.
struct Builder {
  const SeasonWorld& w;
  std::vector<SeasonNodeRecord> nodes;
  std::vector<Line> lines;
  // Maps (teamid, player, competition) to an index in `lines`; an index stays valid when the
  // vector grows, a pointer would not.
  std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, std::size_t> line_of;
  std::vector<SeasonFixtureRecord> fixtures;
  std::int64_t today = 0;

  std::int64_t add_node(std::string name, std::uint8_t level, std::int64_t parent) {
    nodes.push_back({std::move(name), level, parent});
    return static_cast<std::int64_t>(nodes.size() - 1);
  }
  std::size_t teams() const { return w.squads.size(); }
  // Slots run against team order: with 20 teams, team 0 gets slot 19. The slot_teams list in
  // make_synthetic_season must keep the same mapping, where slot 19 holds teamid 20 - 19 = 1.
  std::uint16_t slot_of(std::size_t team) const { return static_cast<std::uint16_t>(teams() - 1 - team); }

  // Finds or creates a line; `k` is a position in the squad, not a playerid. The reference can
  // dangle once another call appends a line, so use it before calling again.
  Line& line(std::size_t team, std::size_t k, std::int64_t comp) {
    const std::int64_t player = w.squads[team][k];
    const auto key = std::tuple(std::int64_t(team + 1), player, comp);
    auto [it, created] = line_of.try_emplace(key, lines.size());
    if (created) lines.push_back({std::int64_t(team + 1), player, comp});
    return lines[it->second];
  }

  // The players of one side of a match: up to 14 of the first 26 of the squad, rotating.
  std::vector<std::size_t> lineup(std::size_t team, std::uint64_t seed) const {
    // The seed picks the starting point and the rest follow with wrap-around: seed 20 in a squad
    // of 26 gives 20 to 25, then 0 to 7.
    const std::size_t squad = std::min(kSquadSize, w.squads[team].size());
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < std::min(kLineup, squad); ++i) out.push_back((seed + i) % squad);
    return out;
  }

  // Books one side's match on its players' lines. A team with an empty squad books nothing, though
  // its fixture keeps the score.
  void side(std::size_t team, std::int64_t comp, int scored, int conceded, std::uint64_t seed, bool motm) {
    const std::vector<std::size_t> players = lineup(team, seed);
    if (players.empty()) return;
    for (std::size_t i = 0; i < players.size(); ++i) {
      Line& l = line(team, players[i], comp);
      const std::uint64_t h = synthetic_mix(seed + i);
      const std::int64_t position = w.squad_positions[team][players[i]];
      ++l.app;
      ++l.rated;
      // A full lineup gets 11 * 90 + 3 * 25 = 1065 minutes.
      l.mins += i < kStarters ? 90 : 25;
      l.rating += 55 + static_cast<std::int64_t>(h % 30);
      if (h % 11 == 0) ++l.yellow;
      if (h % 97 == 0) ++l.red;
      if (position <= 8 && conceded == 0) ++l.clean;
      if (position == 0) {
        l.saves += static_cast<std::int64_t>(h % 6);
        l.conceded += conceded;
      }
    }
    // Each goal goes to exactly one scorer, so the side's goals add up to the fixture's score. The
    // assist is drawn from other bits of the same hash and dropped when it falls on the scorer.
    for (int g = 0; g < scored; ++g) {
      const std::uint64_t h = synthetic_mix(seed * 31 + static_cast<std::uint64_t>(g));
      const std::size_t scorer = players[h % players.size()];
      ++line(team, scorer, comp).goals;
      const std::size_t assister = players[(h >> 20) % players.size()];
      if (assister != scorer) ++line(team, assister, comp).assists;
    }
    if (motm) ++line(team, players[(seed >> 7) % players.size()], comp).motm;
  }

  // One match of `stage` (of competition `comp`) dated `offset` weeks from today.
  void match(std::int64_t stage, std::int64_t comp, std::size_t home, std::size_t away, std::int64_t offset, bool played,
             bool knockout) {
    SeasonFixtureRecord f;
    // The fixture points at the stage or group node, while the statistic lines are booked on the
    // competition node above it.
    f.comp = static_cast<std::uint16_t>(stage);
    f.date = yyyymmdd(today + 7 * offset);
    f.time = static_cast<std::uint16_t>(1500 + 100 * (fixtures.size() % 4));
    f.home = slot_of(home);
    f.away = slot_of(away);
    const std::uint64_t seed = synthetic_mix(0x5EA5 + fixtures.size());
    if (played) {
      // Home goals range over 0 to 3, away goals over 0 to 2. An unplayed match skips this block
      // and keeps the record's defaults.
      f.hg = static_cast<std::uint8_t>(seed % 4);
      f.ag = static_cast<std::uint8_t>((seed >> 8) % 3);
      f.status = 1;
      // A drawn knockout match needs a winner: the home side takes it 4 to 2 or 4 to 3.
      if (knockout && f.hg == f.ag) {
        f.status = 3;
        f.hp = 4;
        f.ap = static_cast<std::uint8_t>(2 + (seed >> 16) % 2);
      }
      // The home side gets the award on a draw too, so exactly one side has it in a played match.
      const bool home_motm = f.hg >= f.ag;
      side(home, comp, f.hg, f.ag, seed, home_motm);
      side(away, comp, f.ag, f.hg, seed >> 3, !home_motm);
    }
    fixtures.push_back(f);
  }

  // A double round robin of `teams` in which the first `played_rounds` rounds are played.
  std::int64_t round_robin(const std::vector<std::size_t>& teams_in, std::int64_t stage, std::int64_t comp,
                           std::int64_t played_rounds) {
    std::vector<std::size_t> t = teams_in;
    const bool bye = t.size() % 2 == 1;
    // An odd field gets a dummy entry, and whoever meets it rests: 5 teams become 6 entries and 10
    // rounds.
    if (bye) t.push_back(SIZE_MAX);
    const std::size_t n = t.size();
    const std::int64_t rounds = 2 * static_cast<std::int64_t>(n - 1);
    std::int64_t played = 0;
    for (std::int64_t r = 0; r < rounds; ++r) {
      for (std::size_t i = 0; i < n / 2; ++i) {
        std::size_t a = t[i], b = t[n - 1 - i];
        if (a == SIZE_MAX || b == SIZE_MAX) continue;
        // After n - 1 rotations the order is back at the start, so the second half repeats the
        // pairings; flipping the swap there gives each pair one match at either ground.
        if ((r >= rounds / 2) != (i % 2 == 1)) std::swap(a, b);
        const bool is_played = r < played_rounds;
        // No round falls on the current day: with 3 rounds played, round 2 is a week ago and round
        // 3 a week ahead.
        match(stage, comp, a, b, is_played ? r - played_rounds : r - played_rounds + 1, is_played, false);
        played += is_played;
      }
      std::rotate(t.begin() + 1, t.end() - 1, t.end());  // the circle method: the first team stays
    }
    return played;
  }
};

// Team t plays in league t % leagues: with 20 teams and 4 leagues, league 1 holds teams 1, 5, 9,
// 13 and 17. Zero leagues would loop forever, so make_synthetic_season refuses them first.
std::vector<std::size_t> league_teams(const SeasonWorld& w, std::size_t league) {
  std::vector<std::size_t> out;
  for (std::size_t t = league; t < w.squads.size(); t += w.leagues) out.push_back(t);
  return out;
}

void build_competitions(Builder& b, SyntheticSeason& out) {
  const SeasonWorld& w = b.w;
  // Must be the first node, since the literal parent 0 used below refers to it.
  b.add_node("FIFA", 0, -1);
  const std::int64_t uefa = b.add_node("UEFA", 1, 0);
  const std::int64_t afc = b.add_node("AFC", 1, 0);
  std::map<std::int64_t, std::int64_t> country_node;
  for (std::size_t l = 0; l < w.leagues; ++l) {
    const std::int64_t c = w.league_countries[l];
    // Leagues of the same country share one node.
    if (!country_node.contains(c)) country_node[c] = b.add_node(fmt::format("K{:03}", c % 1000), 2, uefa);
  }
  // Leagues: a partly played double round robin each.
  for (std::size_t l = 0; l < w.leagues; ++l) {
    const std::int64_t comp = b.add_node(fmt::format("C{}", l + 1), 3, country_node[w.league_countries[l]]);
    std::int64_t stage = b.add_node("S1", 4, comp);
    // Odd-numbered leagues keep their fixtures one level deeper, in a group under the stage, so
    // both tree shapes occur.
    if (l % 2 == 1) stage = b.add_node("G1", 5, stage);
    const std::vector<std::size_t> teams = league_teams(w, l);
    const std::size_t before = b.fixtures.size();
    std::int64_t played = 0;
    if (teams.size() >= 2) {
      const std::int64_t rounds = 2 * static_cast<std::int64_t>(teams.size() + teams.size() % 2 - 1);
      // The clamp leaves at least one round played and one to come. Five teams have 10 rounds, of
      // which league 0 plays 5 + 0 - 2 = 3 and league 1 plays 4.
      played = b.round_robin(teams, stage, comp, std::clamp<std::int64_t>(rounds / 2 + std::int64_t(l % 5) - 2, 1, rounds - 1));
    }
    out.league_competitions.push_back(comp);
    out.league_played.push_back(played);
    out.league_fixtures.push_back(static_cast<std::int64_t>(b.fixtures.size() - before));
  }
  // Domestic cups of the first divisions: a played first round, an unplayed second.
  std::size_t cups = 0;
  for (std::size_t l = 0; l < w.leagues; ++l) {
    const std::vector<std::size_t> teams = league_teams(w, l);
    if (w.league_levels[l] != 1 || teams.size() < 4) continue;
    const std::int64_t number = cups < kCupNumbers.size() ? kCupNumbers[cups] : std::int64_t(5100 + l);
    const std::int64_t comp = b.add_node(fmt::format("C{}", number), 3, country_node[w.league_countries[l]]);
    const std::int64_t stage = b.add_node("S1", 4, comp);
    if (cups++ == 0) out.cup_competition = comp;
    for (std::size_t i = 0; i < teams.size() / 2; ++i) b.match(stage, comp, teams[i], teams[teams.size() - 1 - i], -1, true, true);
    // Pairs the first half of the team list whatever the first-round results were; a leftover team
    // has no match.
    for (std::size_t i = 0; i + 1 < teams.size() / 2; i += 2) b.match(stage, comp, teams[i], teams[i + 1], 2, false, true);
  }
  // The Champions League: groups of four of the first divisions' leaders.
  std::vector<std::size_t> entrants;
  for (std::size_t l = 0; l < w.leagues; ++l) {
    const std::vector<std::size_t> teams = league_teams(w, l);
    for (std::size_t i = 0; i < std::min<std::size_t>(2, teams.size()) && w.league_levels[l] == 1; ++i) entrants.push_back(teams[i]);
  }
  // Tops the field up to four from the teams in order, skipping those already entered.
  for (std::size_t t = 0; entrants.size() < 4 && t < b.teams(); ++t) {
    if (std::find(entrants.begin(), entrants.end(), t) == entrants.end()) entrants.push_back(t);
  }
  if (entrants.size() >= 4) {
    const std::int64_t comp = b.add_node("C223", 3, uefa);
    const std::int64_t stage = b.add_node("S1", 4, comp);
    out.continental_competition = comp;
    // Only full groups are formed: 6 entrants give one group and the last two are left out.
    for (std::size_t g = 0; g < entrants.size() / 4 && g < 8; ++g) {
      const std::int64_t group = b.add_node(fmt::format("G{}", g + 1), 5, stage);
      b.round_robin({entrants.begin() + 4 * g, entrants.begin() + 4 * g + 4}, group, comp, 3);
    }
  }
  // An Asian competition for the last league's first four teams.
  const std::vector<std::size_t> last = league_teams(w, w.leagues - 1);
  if (last.size() >= 4) {
    const std::int64_t comp = b.add_node("C3005", 3, afc);
    b.round_robin({last.begin(), last.begin() + 4}, b.add_node("S1", 4, comp), comp, 3);
  }
  // Pre-season friendlies of the first league.
  const std::int64_t crtr = b.add_node("CRTR", 3, 0);
  const std::int64_t friendly_stage = b.add_node("S1", 4, crtr);
  out.preseason_competition = crtr;
  const std::vector<std::size_t> first = league_teams(w, 0);
  for (std::size_t i = 0; i + 1 < first.size(); i += 2) b.match(friendly_stage, crtr, first[i], first[i + 1], -30, true, false);
  // Pads with nameless nodes until the next index equals first_league_stage, so that "S2" lands
  // exactly there. A value not above the current node count adds nothing.
  if (w.first_league_stage > static_cast<std::int64_t>(b.nodes.size())) {
    while (static_cast<std::int64_t>(b.nodes.size()) < w.first_league_stage) b.add_node("", 0, -1);
    b.add_node("S2", 4, out.league_competitions.front());
  }
}

// The lines spread over the statistics table, a free record after every nine while they fit.
std::vector<SeasonStatRecord> stat_layout(const std::vector<Line>& lines) {
  std::vector<SeasonStatRecord> out;
  // When the lines and their gaps would not fit in the table, the lines are packed without gaps.
  const bool spread = lines.size() + lines.size() / 9 < kSeasonStatRecords;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (spread && i > 0 && i % 9 == 0) out.emplace_back();
    const Line& l = lines[i];
    out.push_back({1, l.team, l.player, l.comp, l.app, l.rated, l.mins, l.rating, l.goals, l.assists, l.motm, l.yellow,
                   l.red, l.clean, l.saves, l.conceded});
  }
  return out;
}

}  // namespace

// The SplitMix64 step: unsigned wrap-around is intended, and neighbouring inputs give unrelated
// outputs that are the same on every run.
std::uint64_t synthetic_mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

SyntheticSeason make_synthetic_season(const SeasonWorld& w) {
  if (w.leagues == 0 || w.squads.size() > kSeasonTeamSlots) throw std::runtime_error("no leagues, or too many teams");
  SyntheticSeason out;
  Builder b{w, {}, {}, {}, {}, 0};
  // Has to precede build_competitions, which dates every match relative to it.
  b.today = core::days_from_civil(w.year, w.month, w.day);
  build_competitions(b, out);
  // The last league's figures disagree with its fixtures: one man of the match goes missing.
  if (w.leagues >= 2) {
    // Needs a second league, so that the first one stays consistent.
    out.rejected_league = static_cast<std::int64_t>(w.leagues - 1);
    const std::int64_t comp = out.league_competitions.back();
    const auto it = std::find_if(b.lines.begin(), b.lines.end(), [&](const Line& l) { return l.comp == comp && l.motm > 0; });
    if (it != b.lines.end()) --it->motm;
  }
  // A bench player of each team: a line without appearance.
  for (std::size_t t = 0; t < w.squads.size(); ++t) {
    // Index 26 is the 27th player, whom lineup never picks, so the new line keeps all its counts
    // at zero.
    if (w.squads[t].size() > kSquadSize) b.line(t, kSquadSize, out.league_competitions[t % w.leagues]);
  }

  out.current_date = yyyymmdd(b.today);
  // The season starts on 1 July: a date in March 2027 gives 20260701, as does one in July 2026.
  out.season_start = static_cast<std::uint32_t>((w.month < 7 ? w.year - 1 : w.year) * 10000 + 701);
  out.mdlc = write_mdlc(out.season_start, out.current_date);
  MecfLayout layout;
  layout.nodes = b.nodes;
  // Slot i holds team (teams - i).
  for (std::size_t i = 0; i < b.teams(); ++i) layout.slot_teams.push_back(static_cast<std::int64_t>(b.teams() - i));
  layout.fixtures = b.fixtures;
  // Two records out of use close the list: one not in use, one without competition.
  layout.fixtures.push_back({0, 7});
  layout.fixtures.push_back({1, 0xFFFF});
  layout.stats = stat_layout(b.lines);
  WrittenMecf mecf = write_mecf(layout);
  out.mecf = std::move(mecf.bytes);
  out.table_start = mecf.table_start;
  // Nameless padding nodes are not counted; likewise the fixture and line counts below leave out
  // the closing records and the free ones.
  out.nodes = static_cast<std::size_t>(
      std::count_if(b.nodes.begin(), b.nodes.end(), [](const SeasonNodeRecord& n) { return !n.name.empty(); }));
  out.slots = w.squads.size();
  out.fixtures = b.fixtures.size();
  out.used_lines = b.lines.size();
  return out;
}

}  // namespace vnk::test
