// The club view: chooses the club and reads the current date back, builds the shared context
// (matches, league places, squads) and calls the parts in their order; the league row, the
// ratings, the trophies and the trophy shelf are filled here.
#include <set>

#include "career/analysis_steps.hpp"
#include "t3db/cells.hpp"
#include "club/club_matches.hpp"
#include "club/club_orders.hpp"
#include "club/club_parts.hpp"
#include "club/club_rows.hpp"
#include "club/club_view.hpp"
#include "career/player_names.hpp"
#include "season/season_sections.hpp"

namespace vnk::save {

namespace {

// Picks one club and turns the save's raw sections and tables into its ClubView. ClubContext is
// the shared state and is filled in steps, so the calls depend on their order: the club and the
// current date come first, then the league places, then the match views, whose next opponent
// decides which squads are loaded. The opponent, availability, finance, manager and board builders
// run on that filled context. A section or table that cannot be read leaves its own part of the
// view empty, while a missing club or date gives no view at all.
constexpr std::uint32_t kMaxTrophyRecords = 5000;
constexpr std::size_t kTrophyRecordsAt = 17;
constexpr std::size_t kTrophyRecordSize = 9;
constexpr std::size_t kMaxObjectiveBlocks = 5000;

// The team id stored at byte 12 of `mboc` wins over `user_teamid`, but only when `teams` knows it.
// Otherwise the caller's id is passed through unchecked and may be none.
std::optional<std::int64_t> choose_club(const CareerSave& save, std::optional<std::int64_t> user_teamid,
                                        const TeamNames& teams) {
  if (const auto mboc = find_section(save, "mboc"); mboc && mboc->size() >= 16) {
    const auto teamid = static_cast<std::int64_t>(core::ByteReader(*mboc).u32_at(12));
    if (teams.contains(teamid)) return teamid;
  }
  return user_teamid;
}

// The club's row of its league's table, and every team's place in that table.
void read_club_league(ClubContext& ctx, const TeamLeagues& team_league) {
  const auto leagueid = team_league.find(ctx.club);
  if (leagueid == team_league.end()) return;
  // The league's node is found by its text, so league id 13 is searched for as "C13". From here
  // down to the missing-table check, each early return leaves `ctx.league` empty and `ctx.places`
  // without entries, which the board reads as no league.
  const std::optional<std::int64_t> node = min_key_with_text(ctx.comps->tree(), "C" + int_to_text(leagueid->second));
  if (!node) return;
  const StandingsTable* table = nullptr;
  for (const StandingsTable& t : ctx.summary->standings) {
    if (t.compobjid == *node) {
      table = &t;
      break;
    }
  }
  if (table == nullptr) return;
  ClubLeague league;
  league.compobjid = table->compobjid;
  league.leagueid = leagueid->second;
  league.name = table->name;
  league.teams = table->rows.size();
  // Each pair of teams meets twice, so 20 rows give 2 * 19 = 38 rounds. With fewer than two rows
  // the value stays unset.
  if (table->rows.size() >= 2) league.total_rounds = 2 * (static_cast<std::int64_t>(table->rows.size()) - 1);
  for (const StandingsRow& row : table->rows) {
    // `try_emplace` keeps a team's first row should it appear twice; the test on `league.position`
    // below does the same for the club's own row. Places are stored for all teams because the
    // board needs the points of the team on the target place.
    ctx.places.try_emplace(row.teamid, Place{row.pos, row.pts});
    if (row.teamid != ctx.club || league.position) continue;
    league.position = row.pos;
    league.points = row.pts;
    league.played = row.p;
    league.w = row.w;
    league.d = row.d;
    league.l = row.l;
    league.gf = row.gf;
    league.ga = row.ga;
  }
  ctx.league = std::move(league);
}

std::optional<ClubRatings> club_ratings(const ClubContext& ctx) {
  const auto v =
      team_row_values(squad_db(*ctx.save), ctx.club, {"overallrating", "attackrating", "midfieldrating", "defenserating"});
  // The four ratings are given together or not at all: one value flagged as absent drops the whole
  // result, so a view never mixes real ratings with zeros.
  if (!v || !(*v)[0].first || !(*v)[1].first || !(*v)[2].first || !(*v)[3].first) return std::nullopt;
  return ClubRatings{(*v)[0].second, (*v)[1].second, (*v)[2].second, (*v)[3].second};
}

// A missing position becomes -1, not 0, so it stays distinct from a stored 0. The columns are
// looked up by name again on each call, which is why read_squads calls this for wanted rows and
// not for the whole table.
SquadPlayer squad_player(const NameResolver& names, const Table& t, std::size_t row, const PlayerNameColumns& name_cols) {
  const auto cell = [&](std::string_view column) { return cells::int_opt(t, row, cells::column(t, column)); };
  SquadPlayer p;
  p.name = player_display_name(names, t, row, name_cols);
  p.position = cell("preferredposition1").value_or(-1);
  p.overall = cell("overallrating").value_or(0);
  if (const auto birth = cell("birthdate"); birth && *birth > 0) p.birth_date = civil_date_from_days(*birth);
  p.wage = cell("wage").value_or(0);
  p.contract_until = cell("contractvaliduntil").value_or(0);
  return p;
}

// Works in two passes: the links give the player ids of both teams, then one walk over `players`
// describes just those ids. If `players` cannot be read, the id lists in `ctx.squads` are still
// filled while `ctx.squad` stays empty, so readers must look a player up and handle a miss.
void read_squads(ClubContext& ctx, std::optional<std::int64_t> opponent) {
  const Database& db = squad_db(*ctx.save);
  if (const Table* links = find_table(db, "teamplayerlinks")) {
    const cells::Column player = cells::column(*links, "playerid"), team = cells::column(*links, "teamid");
    for (std::size_t row = 0; player && team && row < links->row_count; ++row) {
      const std::int64_t teamid = cells::int_of(*links, row, team);
      // Comparing with an empty `opponent` is false for every team id, so without an opponent only
      // the club's links are kept.
      if (teamid == ctx.club || teamid == opponent) ctx.squads[teamid].push_back(cells::int_of(*links, row, player));
    }
  }
  std::unordered_set<std::int64_t> wanted;
  for (const auto& [teamid, ids] : ctx.squads) wanted.insert(ids.begin(), ids.end());
  const Table* players = find_table(db, "players");
  if (players == nullptr || wanted.empty()) return;
  const cells::Column id = cells::column(*players, "playerid");
  if (!id) return;
  const PlayerNameColumns name_cols(*players);
  for (std::size_t row = 0; row < players->row_count; ++row) {
    const std::optional<std::int64_t> playerid = cells::int_opt(*players, row, id);
    if (playerid && wanted.contains(*playerid)) ctx.squad[*playerid] = squad_player(*ctx.names, *players, row, name_cols);
  }
}

std::vector<TrophyRow> trophies(const ClubContext& ctx) {
  std::vector<TrophyRow> rows;
  const std::optional<ByteView> mcca = find_section(*ctx.save, "mcca");
  if (!mcca || mcca->size() < 12) return rows;
  // The count comes from the save, so it is capped, and a section too short to hold it counts as
  // zero records.
  const std::uint32_t count = std::min(core::ByteReader(*mcca).u32(12).value_or(0), kMaxTrophyRecords);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = kTrophyRecordsAt + kTrophyRecordSize * k;
    // Records start at byte 17 and are 9 bytes apart, so the third one is at 17 + 9 * 2 = 35. The
    // stage id takes bytes 0 to 3 and the team id bytes 4 to 7; a record cut off before byte 8
    // ends the walk.
    if (at + 8 > mcca->size()) break;
    if (static_cast<std::int64_t>(core::ByteReader(*mcca).u32_at(at + 4)) != ctx.club) continue;
    const std::int64_t comp = competition_of_stage(core::ByteReader(*mcca).u32_at(at), ctx.comps->tree());
    rows.push_back({ctx.comps->name(comp), ctx.summary->season_label});
  }
  return rows;
}

// Merges the competitions of the club's matches with those named by its objectives; the set
// removes ids found in both. Without `momc` the matches alone decide.
std::vector<std::string> trophy_shelf(const ClubContext& ctx) {
  std::set<std::int64_t> ids;
  team_competitions(ctx.matches, ctx.club, ids);
  if (const auto momc = find_section(*ctx.save, "momc")) {
    // With `strict_count` false, a block count above the limit still has its first blocks
    // searched, whereas build_board passes true and then gets no records.
    for (const ObjectiveRecord& r : club_objective_records(*momc, ctx.club, kMaxObjectiveBlocks, false)) {
      ids.insert(competition_of_stage(r.compobjid, ctx.comps->tree()));
    }
  }
  std::vector<ShelfEntry> entries;
  for (const std::int64_t id : ids) {
    const CompetitionInfo& info = ctx.comps->info(id);
    const int rank = competition_kind_rank(info.kind);
    if (rank <= 2) entries.push_back({rank, info.name});
  }
  sort_shelf(entries);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Different ids can share a name, so the set is not enough. Only neighbours are compared,
    // which relies on sort_shelf having put equal entries side by side.
    if (i > 0 && entries[i].kind_rank == entries[i - 1].kind_rank && entries[i].name == entries[i - 1].name) continue;
    names.push_back(entries[i].name);
  }
  return names;
}

}  // namespace

// Keeps pointers to the tree and the league map, so both must outlive the lookup.
CompetitionLookup::CompetitionLookup(const CompetitionTree& tree, const LeagueMap& leagues)
    : tree_(&tree), leagues_(&leagues), country_nodes_(build_country_node_map(tree, leagues)) {}

// Describes a competition on first request and keeps the answer in `known_`. The method is const
// but may write to that map, so threads sharing one lookup would need their own locking.
const CompetitionInfo& CompetitionLookup::info(std::int64_t id) const {
  auto it = known_.find(id);
  if (it == known_.end()) it = known_.emplace(id, describe_competition(id, *tree_, *leagues_, country_nodes_)).first;
  return it->second;
}

bool CompetitionLookup::is_friendly(std::int64_t id) const { return info(id).kind == kKindFriendly; }

// Returns a shared empty list for a team without links, so the reference is valid even on a miss
// and nothing is inserted into `squads`.
const std::vector<std::int64_t>& ClubContext::squad_of(std::int64_t teamid) const {
  static const std::vector<std::int64_t> kNone;
  const auto it = squads.find(teamid);
  return it == squads.end() ? kNone : it->second;
}

std::string team_name_or_id(const TeamNames& teams, std::int64_t teamid) {
  const auto it = teams.find(teamid);
  return it == teams.end() ? "#" + int_to_text(teamid) : it->second;
}

std::optional<ClubView> build_club_view(const CareerSave& save, const SeasonSections* sections,
                                        const NameResolver& names, std::optional<std::int64_t> user_teamid,
                                        const TeamNames& teams, const LeagueMap& leagues,
                                        const TeamLeagues& team_league, const CareerSummary* summary,
                                        const ClubTables& tables) {
  if (summary == nullptr || save.edition != core::GameEdition::Fc27 || sections == nullptr) return std::nullopt;
  const CompetitionLookup comps(sections->tree, leagues);
  // The context holds pointers to the arguments and to the local `comps`; it must not be kept
  // beyond this call.
  ClubContext ctx{&save, &names, &teams, summary, &comps};
  ctx.matches = club_matches(sections->fixtures, sections->slots, sections->tree);
  const std::optional<std::int64_t> club = choose_club(save, user_teamid, teams);
  const std::optional<CivilDate> today = read_date_text(summary->date);
  if (!club || !today) return std::nullopt;
  ctx.club = *club;
  ctx.today = *today;

  ClubView view;
  view.teamid = ctx.club;
  view.name = team_name_or_id(teams, ctx.club);
  read_club_league(ctx, team_league);
  // Copied, not moved, because build_board later measures the table objectives against
  // `ctx.league`.
  view.league = ctx.league;
  view.ratings = club_ratings(ctx);
  MatchViews matches = build_match_views(ctx);
  view.form = std::move(matches.form);
  // Must follow build_match_views, which names the opponent, and precede the opponent and
  // availability builders, which look players up in the squads.
  read_squads(ctx, matches.opponent);
  if (matches.opponent) {
    view.next_match = std::move(matches.next_match);
    view.h2h = std::move(matches.h2h);
    OpponentView opponent = build_opponent_view(ctx, *matches.opponent);
    view.compare = std::move(opponent.compare);
    view.opp_style = std::move(opponent.style);
    view.opp_key_players = std::move(opponent.key_players);
  }
  // `coming` is a list of bare pointers, so the matches it refers to must stay in place until this
  // returns.
  Availability availability = build_availability(ctx, matches.coming);
  view.injuries = std::move(availability.injuries);
  view.injuries_source = std::move(availability.injuries_source);
  view.suspensions = std::move(availability.suspensions);
  view.fitness = std::move(availability.fitness);
  view.finance = build_finance(ctx, tables.prizes);
  view.manager = build_manager(ctx);
  view.board = build_board(ctx, tables.objectives);
  view.trophies = trophies(ctx);
  view.trophy_shelf = trophy_shelf(ctx);
  return view;
}

std::optional<ClubView> build_club_view(const CareerSave& save, const SeasonSections* sections,
                                        const NameResolver& names, std::optional<std::int64_t> user_teamid,
                                        const TeamNames& teams, const LeagueMap& leagues,
                                        const TeamLeagues& team_league, const CareerSummary* summary) {
  // The order inside the braces matters: objectives first, prizes second.
  return build_club_view(save, sections, names, user_teamid, teams, leagues, team_league, summary,
                         ClubTables{embedded_objectives_table(), embedded_prize_table()});
}

}  // namespace vnk::save
