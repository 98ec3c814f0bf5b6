// Top players, prospects, the player directory and the generated players.
#include <algorithm>
#include <utility>
#include <vector>

#include "season/analysis_orders.hpp"
#include "career/analysis_steps.hpp"
#include "t3db/cells.hpp"
#include "career/player_index.hpp"
#include "career/player_names.hpp"
#include "career/row_pieces.hpp"
#include "error_texts.hpp"

namespace vnk::save {

using cells::Column;
using cells::int_of;

namespace {

// The six columns both walks over `players` need; none when one is missing.
struct PlayerColumns {
  // Members stand in the order that the aggregate initialization in of() relies on; all are of one
  // type, so a swapped pair would compile and read the wrong column.
  Column playerid, overall, potential, birthdate, position, nationality;

  static std::optional<PlayerColumns> of(const Table& t) {
    const Column id = cells::column(t, "playerid"), overall = cells::column(t, "overallrating"),
                 potential = cells::column(t, "potential"), birth = cells::column(t, "birthdate"),
                 position = cells::column(t, "preferredposition1"), nation = cells::column(t, "nationality");
    if (!id || !overall || !potential || !birth || !position || !nation) return std::nullopt;
    return PlayerColumns{id, overall, potential, birth, position, nation};
  }
};

// The player's club, else the team of the player's first link, else 0.
std::int64_t team_of_player(const AnalysisIndexes& ix, std::int64_t playerid) {
  // The club map is asked first because a player's first link can be to a team outside the
  // domestic leagues. The result 0 is labelled as a free agent by team_label.
  if (auto c = ix.player_club.find(playerid); c != ix.player_club.end()) return c->second;
  if (auto t = ix.player_team.find(playerid); t != ix.player_team.end()) return t->second;
  return 0;
}

// What generated_player_row needs besides the row.
struct GeneratedContext {
  // The pointers are borrowed from build_generated, which sets all of them before its row loop;
  // generated_player_row dereferences them without a check.
  const IdSet* generated = nullptr;
  const IdSet* academy = nullptr;
  const AnalysisIndexes* indexes = nullptr;
  const NameResolver* names = nullptr;
  const std::optional<UserTeam>* user_team = nullptr;
  std::optional<std::int64_t> today;
  std::int64_t earliest_join = 0;
  Column playerid, join, overall, potential, birthdate, position, nationality;
};

// Players who share the earliest join date among the generated ones are not new, however recent
// that date is. With today 1100 and earliest 1000, a join on day 1060 is 40 days back and new, one
// on 1050 is 50 days back and not, and one on 1101 lies in the future and is not.
bool is_new_arrival(std::optional<std::int64_t> today, std::int64_t join, std::int64_t earliest_join) {
  if (!today || join <= earliest_join) return false;
  // The subtraction is done in 128 bits because join comes from the save unchecked, and an extreme
  // value could overflow 64 bits.
  const __int128 days = static_cast<__int128>(*today) - join;
  return days >= 0 && days <= kNewArrivalDays;
}

std::optional<GeneratedPlayerRow> generated_player_row(const Table& players, std::size_t row,
                                                       const GeneratedContext& cx) {
  const auto playerid = cells::int_opt(players, row, cx.playerid);
  if (!playerid || !cx.generated->contains(*playerid)) return std::nullopt;
  const std::optional<UserTeam>& user = *cx.user_team;
  GeneratedPlayerRow g;
  PlayerRow& p = g.player;
  p.playerid = *playerid;
  p.teamid = team_of_player(*cx.indexes, *playerid);
  // Academy membership is tested before the team, so an academy player stays "academy" even when
  // linked to the user's team. The test for team 0 in the next branch keeps players without a team
  // from counting as the user's own.
  if (cx.academy->contains(*playerid)) {
    g.source = "academy";
  } else if (p.teamid != 0 && user && user->teamid == p.teamid) {
    g.source = "mine";
  } else {
    g.source = "other";
  }
  const std::int64_t join = int_of(players, row, cx.join);
  p.name = player_display_name(*cx.names, players, row);
  p.team = team_label(g.source, p.teamid, user ? std::optional<std::string_view>(user->name) : std::nullopt,
                      cx.indexes->teams);
  p.overall = int_of(players, row, cx.overall);
  p.potential = int_of(players, row, cx.potential);
  p.birth_date = format_day_number(int_of(players, row, cx.birthdate));
  p.position = int_of(players, row, cx.position);
  p.nation = nation_name(*cx.names, int_of(players, row, cx.nationality));
  // A join value below 1 is no date; `joined` then stays as the row was created.
  if (join >= 1) g.joined = format_day_number(join);
  g.is_new = is_new_arrival(cx.today, join, cx.earliest_join);
  return g;
}

}  // namespace

// Light picks are collected and sorted for all rows, and full rows are built only for the at most
// kPlayerListLimit picks left in each list. When the table or one of its needed columns is
// missing, both lists in `out` are left untouched.
void add_top_players_and_prospects(CareerAnalysis& out, const Database& squad_db, const AnalysisIndexes& ix,
                                   const NameResolver& names, std::int64_t floor) {
  const Table* t = find_table(squad_db, "players");
  if (t == nullptr) return;
  const auto c = PlayerColumns::of(*t);
  if (!c) return;
  std::vector<PlayerPick> top, prospects;
  top.reserve(t->row_count);
  for (std::size_t row = 0; row < t->row_count; ++row) {
    PlayerPick pick;
    pick.row = row;
    pick.playerid = int_of(*t, row, c->playerid);
    pick.overall = int_of(*t, row, c->overall);
    pick.potential = int_of(*t, row, c->potential);
    pick.position = int_of(*t, row, c->position);
    pick.nationality = int_of(*t, row, c->nationality);
    pick.birth = civil_date_from_days(int_of(*t, row, c->birthdate));
    // Only the birth year counts and the floor is inclusive: with floor 2005, a player born on any
    // day of 2005 is a prospect. A prospect also stays a candidate for the top list.
    if (pick.birth.year >= floor) prospects.push_back(pick);
    top.push_back(pick);
  }
  sort_top_players(top);
  if (top.size() > kPlayerListLimit) top.resize(kPlayerListLimit);
  sort_prospects(prospects);
  if (prospects.size() > kPlayerListLimit) prospects.resize(kPlayerListLimit);
  out.top_players = build_player_rows(std::move(top), *t, ix.player_club, ix.player_team, names, ix.teams);
  out.prospects = build_player_rows(std::move(prospects), *t, ix.player_club, ix.player_team, names, ix.teams);
}

// The names are moved out of `players`, so the caller must not read them from that index
// afterwards.
void add_directory(CareerAnalysis& out, const Database& squad_db, const AnalysisIndexes& ix,
                   PlayerIndex&& players) {
  const Table* t = find_table(squad_db, "players");
  if (t == nullptr) return;
  const auto c = PlayerColumns::of(*t);
  // Index entries are matched to table rows by position alone, so a differing size means the index
  // does not belong to this table, and the directory is left unset.
  if (!c || players.rows.size() != t->row_count) return;
  // Each row's entry is written in place, in pieces; rows without a player id >= 1 are
  // dropped afterwards (their entries keep player id 0).
  std::vector<DirectoryEntry> entries(t->row_count);
  // Each piece touches only the entries and index rows of its own range, so pieces do not depend
  // on each other or on their order.
  in_row_pieces(t->row_count, 4096, [&](std::size_t begin, std::size_t end) {
    for (std::size_t row = begin; row < end; ++row) {
      const auto playerid = cells::int_opt(*t, row, c->playerid);
      if (!playerid || *playerid < 1) continue;
      PlayerInfo& info = players.rows[row];
      DirectoryEntry& e = entries[row];
      e.playerid = *playerid;
      e.teamid = team_of_player(ix, *playerid);
      e.name = std::move(info.name);
      e.birth_date = format_day_number(int_of(*t, row, c->birthdate));
      e.overall = int_of(*t, row, c->overall);
      e.potential = int_of(*t, row, c->potential);
      e.position = int_of(*t, row, c->position);
      e.nation = info.nation;
    }
    return 0;
  });
  std::erase_if(entries, [](const DirectoryEntry& e) { return e.playerid < 1; });
  out.directory = std::move(entries);
  // Each team id is labelled once, when first met. The source "other" with no user team name means
  // academy players appear here under the team they are linked to.
  for (const DirectoryEntry& e : out.directory) {
    if (!out.directory_teams.contains(e.teamid)) {
      out.directory_teams.emplace(e.teamid, team_label("other", e.teamid, std::nullopt, ix.teams));
    }
  }
}

// For "academy" the team id is ignored. Other sources are treated alike, and an id of a free-agent
// team is caught before the name lookup.
std::string team_label(std::string_view source, std::int64_t teamid, const std::optional<std::string_view>& user_team_name,
                       const TeamNames& teams) {
  if (source == "academy") {
    return user_team_name ? texts::academy_of(*user_team_name) : std::string(texts::kOwnAcademy);
  }
  if (teamid == 0 || teamid == 111592) return std::string(texts::kFreeAgent);
  if (teamid == 131368) return std::string(texts::kFreeAgentWomen);
  return cells::text_in(teams, teamid);
}

std::optional<std::int64_t> playerid_of_row(const Table& players, std::size_t row) {
  return cells::int_opt(players, row, cells::column(players, "playerid"));
}

// Walks the sorted ids until the first gap that is too wide. From 460010, 464000 and 470000 the
// first two are kept, with gaps of 10 and 3990, and the third ends the run with a gap of 6000.
// Duplicates give a gap of 0 and merge in the set.
IdSet generated_player_ids(std::vector<std::int64_t> ids) {
  std::erase_if(ids, [](std::int64_t id) { return id < kGeneratedFirstId; });
  std::sort(ids.begin(), ids.end());
  IdSet out;
  std::int64_t previous = kGeneratedFirstId;
  for (std::int64_t id : ids) {
    // Both are at least kGeneratedFirstId, so the difference cannot overflow.
    if (id - previous > kGeneratedMaxGap) break;
    out.insert(id);
    previous = id;
  }
  return out;
}

// Walks `players` three times, because each walk needs the finished result of the one before:
// first the ids that form the run, then the earliest join date among them, then the rows.
std::vector<GeneratedPlayerRow> build_generated(const Database& career_db, const Database& squad_db,
                                                const AnalysisIndexes& ix, const NameResolver& names,
                                                const std::optional<UserTeam>& user_team,
                                                std::optional<std::int64_t> today) {
  std::vector<GeneratedPlayerRow> out;
  const Table* t = find_table(squad_db, "players");
  if (t == nullptr) return out;
  GeneratedContext cx;
  cx.playerid = cells::column(*t, "playerid");
  std::vector<std::int64_t> ids;
  for (std::size_t row = 0; row < t->row_count; ++row) {
    if (const auto id = cells::int_opt(*t, row, cx.playerid); id && *id >= kGeneratedFirstId) ids.push_back(*id);
  }
  const IdSet generated = generated_player_ids(std::move(ids));
  if (generated.empty()) return out;
  const IdSet academy = read_id_set(career_db, "career_youthplayers");

  cx.join = cells::column(*t, "playerjointeamdate");
  std::optional<std::int64_t> earliest;
  for (std::size_t row = 0; row < t->row_count; ++row) {
    const auto id = cells::int_opt(*t, row, cx.playerid);
    const auto join = cells::int_opt(*t, row, cx.join);
    // Values below 1 are skipped, as a single 0 would become the minimum and defeat the
    // earliest-date test in is_new_arrival.
    if (id && generated.contains(*id) && join && *join >= 1) earliest = std::min(earliest.value_or(*join), *join);
  }

  cx.generated = &generated;
  cx.academy = &academy;
  cx.indexes = &ix;
  cx.names = &names;
  cx.user_team = &user_team;
  cx.today = today;
  // With no usable join date the bound is 0, so a join value of 0 or less still fails the test.
  cx.earliest_join = earliest.value_or(0);
  cx.overall = cells::column(*t, "overallrating");
  cx.potential = cells::column(*t, "potential");
  cx.birthdate = cells::column(*t, "birthdate");
  cx.position = cells::column(*t, "preferredposition1");
  cx.nationality = cells::column(*t, "nationality");
  out.reserve(generated.size());
  for (std::size_t row = 0; row < t->row_count; ++row) {
    if (auto g = generated_player_row(*t, row, cx)) out.push_back(std::move(*g));
  }
  sort_generated(out);
  return out;
}

}  // namespace vnk::save
