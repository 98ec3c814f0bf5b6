// The `club` member of the answer, written directly: every member always present, absent
// values as null, lists as arrays.
#include "json/json_writer.hpp"
#include "vnk/save/analysis_json.hpp"

namespace vnk::save {

namespace club_json_out {

using json_out::by_key;
using json_out::Field;
using json_out::put;
using json_out::put_array;
using json_out::put_real;
using json_out::put_record;
using json_out::put_rows;

// The lambda is needed because `put` is a set of overloads and cannot be passed to put_array by
// name. Texts are escaped as they are appended, and an empty vector gives [] rather than null:
// {"a", "b"} becomes ["a","b"].
void put_texts(std::string& o, const std::vector<std::string>& v) {
  put_array(o, v, [](std::string& out, const std::string& s) { put(out, s); });
}

// Both T and N are deduced from the arguments, so a value paired with the field list of another
// record type does not compile.
template <class T, std::size_t N>
void put_opt_record(std::string& o, const std::optional<T>& v, const std::array<Field<T>, N>& fields) {
  if (v) {
    // T has to be named here: the array of fields converts to the span that put_record takes, but
    // a conversion is not considered while a template argument is deduced.
    put_record<T>(o, *v, fields);
  } else {
    // The key and its colon are already in the text when a nested record is written, so leaving
    // the value out would make the JSON invalid.
    o += "null";
  }
}

// Makes one Field: the key is the macro argument turned into text, and the lambda captures nothing
// so that it converts to the plain function pointer Field holds. The expression can therefore use
// only `o`, `r` and names of namespace scope. A comma in it must stand inside parentheses, or the
// preprocessor takes it for another argument.
#define VNK_FIELD(T, key, expr) \
  { #key, [](std::string& o, const T& r) { expr; } }

// The number given to by_key must equal the number of entries. One too small does not compile; one
// too large leaves a Field with an empty key, which passes the key check, and a null writer that
// put_record would call. `teams` goes through std::to_string, so unlike an optional member it
// cannot come out as null.
const auto kLeagueFields = by_key<ClubLeague, 13>({{
    VNK_FIELD(ClubLeague, compobjid, put(o, r.compobjid)),
    VNK_FIELD(ClubLeague, leagueid, put(o, r.leagueid)),
    VNK_FIELD(ClubLeague, name, put(o, r.name)),
    VNK_FIELD(ClubLeague, position, put(o, r.position)),
    VNK_FIELD(ClubLeague, points, put(o, r.points)),
    VNK_FIELD(ClubLeague, played, put(o, r.played)),
    VNK_FIELD(ClubLeague, total_rounds, put(o, r.total_rounds)),
    VNK_FIELD(ClubLeague, w, put(o, r.w)),
    VNK_FIELD(ClubLeague, d, put(o, r.d)),
    VNK_FIELD(ClubLeague, l, put(o, r.l)),
    VNK_FIELD(ClubLeague, gf, put(o, r.gf)),
    VNK_FIELD(ClubLeague, ga, put(o, r.ga)),
    VNK_FIELD(ClubLeague, teams, o += std::to_string(r.teams)),
}});

// Entries may be declared in any order, since by_key sorts them once at start-up; these four are
// written as att, def, mid, ovr.
const auto kRatingsFields = by_key<ClubRatings, 4>({{
    VNK_FIELD(ClubRatings, ovr, put(o, r.ovr)),
    VNK_FIELD(ClubRatings, att, put(o, r.att)),
    VNK_FIELD(ClubRatings, mid, put(o, r.mid)),
    VNK_FIELD(ClubRatings, def, put(o, r.def)),
}});

// The overload of `put` follows the type of the member, so making a member optional lets null into
// the answer with no change in this list. A key that begins another sorts before it: comp, then
// compobjid.
const auto kFormFields = by_key<FormRow, 11>({{
    VNK_FIELD(FormRow, date, put(o, r.date)),
    VNK_FIELD(FormRow, compobjid, put(o, r.compobjid)),
    VNK_FIELD(FormRow, comp, put(o, r.comp)),
    VNK_FIELD(FormRow, home, put(o, r.home)),
    VNK_FIELD(FormRow, opp_teamid, put(o, r.opp_teamid)),
    VNK_FIELD(FormRow, opp, put(o, r.opp)),
    VNK_FIELD(FormRow, gf, put(o, r.gf)),
    VNK_FIELD(FormRow, ga, put(o, r.ga)),
    VNK_FIELD(FormRow, pen_us, put(o, r.pen_us)),
    VNK_FIELD(FormRow, pen_them, put(o, r.pen_them)),
    VNK_FIELD(FormRow, result, put(o, r.result)),
}});

// `opp_form` is a list of texts, so it needs put_texts; having no entries gives [] inside a match
// that is present, while a missing match is null as a whole in kClubFields.
const auto kNextMatchFields = by_key<NextMatch, 11>({{
    VNK_FIELD(NextMatch, date, put(o, r.date)),
    VNK_FIELD(NextMatch, time, put(o, r.time)),
    VNK_FIELD(NextMatch, compobjid, put(o, r.compobjid)),
    VNK_FIELD(NextMatch, comp, put(o, r.comp)),
    VNK_FIELD(NextMatch, home, put(o, r.home)),
    VNK_FIELD(NextMatch, opp_teamid, put(o, r.opp_teamid)),
    VNK_FIELD(NextMatch, opp, put(o, r.opp)),
    VNK_FIELD(NextMatch, opp_position, put(o, r.opp_position)),
    VNK_FIELD(NextMatch, opp_points, put(o, r.opp_points)),
    VNK_FIELD(NextMatch, opp_form, put_texts(o, r.opp_form)),
    VNK_FIELD(NextMatch, stadium, put(o, r.stadium)),
}});

// The sorting goes by bytes of the key, so the away members all come before `comp` and `date`, and
// the home members after them.
const auto kH2hFields = by_key<H2hRow, 10>({{
    VNK_FIELD(H2hRow, date, put(o, r.date)),
    VNK_FIELD(H2hRow, comp, put(o, r.comp)),
    VNK_FIELD(H2hRow, home_teamid, put(o, r.home_teamid)),
    VNK_FIELD(H2hRow, home, put(o, r.home)),
    VNK_FIELD(H2hRow, away_teamid, put(o, r.away_teamid)),
    VNK_FIELD(H2hRow, away, put(o, r.away)),
    VNK_FIELD(H2hRow, home_goals, put(o, r.home_goals)),
    VNK_FIELD(H2hRow, away_goals, put(o, r.away_goals)),
    VNK_FIELD(H2hRow, home_pen, put(o, r.home_pen)),
    VNK_FIELD(H2hRow, away_pen, put(o, r.away_pen)),
}});

// put_real writes null for NaN and infinity, which JSON cannot express, so a mean taken as 0.0 / 0
// still leaves valid text. A whole value keeps its fraction: 2.0 is written 2.0, not 2.
const auto kTeamRatingsFields = by_key<TeamRatings, 5>({{
    VNK_FIELD(TeamRatings, ovr, put(o, r.ovr)),
    VNK_FIELD(TeamRatings, avg_age, put_real(o, r.avg_age)),
    VNK_FIELD(TeamRatings, gf_pg, put_real(o, r.gf_pg)),
    VNK_FIELD(TeamRatings, ga_pg, put_real(o, r.ga_pg)),
    VNK_FIELD(TeamRatings, avg_rating, put_real(o, r.avg_rating)),
}});

// Both sides use the one list above, so their objects have the same keys in the same order.
// Neither side can be null by itself; only the whole comparison can. `them` is written before
// `us`.
const auto kCompareFields = by_key<TeamCompare, 2>({{
    VNK_FIELD(TeamCompare, us, put_record<TeamRatings>(o, r.us, kTeamRatingsFields)),
    VNK_FIELD(TeamCompare, them, put_record<TeamRatings>(o, r.them, kTeamRatingsFields)),
}});

const auto kStyleItemFields = by_key<StyleItem, 2>({{
    VNK_FIELD(StyleItem, label, put(o, r.label)),
    VNK_FIELD(StyleItem, value, put(o, r.value)),
}});

// A list used by a lambda, as kStyleItemFields is here, must be declared earlier in the file. It
// can be used without a capture because it has static storage.
const auto kStyleFields = by_key<OppStyle, 4>({{
    VNK_FIELD(OppStyle, formation, put(o, r.formation)),
    VNK_FIELD(OppStyle, items, put_rows(o, r.items, kStyleItemFields)),
    VNK_FIELD(OppStyle, build_up, put(o, r.build_up)),
    VNK_FIELD(OppStyle, tip, put(o, r.tip)),
}});

const auto kKeyPlayerFields = by_key<KeyPlayerRow, 6>({{
    VNK_FIELD(KeyPlayerRow, playerid, put(o, r.playerid)),
    VNK_FIELD(KeyPlayerRow, name, put(o, r.name)),
    VNK_FIELD(KeyPlayerRow, position, put(o, r.position)),
    VNK_FIELD(KeyPlayerRow, overall, put(o, r.overall)),
    VNK_FIELD(KeyPlayerRow, stat, put(o, r.stat)),
    VNK_FIELD(KeyPlayerRow, stat_label, put(o, r.stat_label)),
}});

const auto kMissedFields = by_key<MissedMatchRow, 3>({{
    VNK_FIELD(MissedMatchRow, date, put(o, r.date)),
    VNK_FIELD(MissedMatchRow, opp, put(o, r.opp)),
    VNK_FIELD(MissedMatchRow, comp, put(o, r.comp)),
}});

// Each row carries its own nested array, so an injury with no missed matches has "missed":[]
// between `injury` and `name`.
const auto kInjuryFields = by_key<InjuryRow, 11>({{
    VNK_FIELD(InjuryRow, playerid, put(o, r.playerid)),
    VNK_FIELD(InjuryRow, name, put(o, r.name)),
    VNK_FIELD(InjuryRow, position, put(o, r.position)),
    VNK_FIELD(InjuryRow, overall, put(o, r.overall)),
    VNK_FIELD(InjuryRow, injury, put(o, r.injury)),
    VNK_FIELD(InjuryRow, severity, put(o, r.severity)),
    VNK_FIELD(InjuryRow, start, put(o, r.start)),
    VNK_FIELD(InjuryRow, return_date, put(o, r.return_date)),
    VNK_FIELD(InjuryRow, days_total, put(o, r.days_total)),
    VNK_FIELD(InjuryRow, days_left, put(o, r.days_left)),
    VNK_FIELD(InjuryRow, missed, put_rows(o, r.missed, kMissedFields)),
}});

const auto kSuspensionFields = by_key<SuspensionRow, 5>({{
    VNK_FIELD(SuspensionRow, playerid, put(o, r.playerid)),
    VNK_FIELD(SuspensionRow, name, put(o, r.name)),
    VNK_FIELD(SuspensionRow, position, put(o, r.position)),
    VNK_FIELD(SuspensionRow, overall, put(o, r.overall)),
    VNK_FIELD(SuspensionRow, games, put(o, r.games)),
}});

// The braces turn `fitness` into exactly the integer type `put` takes. A plain int would suit the
// 64-bit and the bool overloads equally well and the call would be ambiguous; braces also refuse a
// narrowing conversion.
const auto kFitnessRowFields = by_key<FitnessRow, 6>({{
    VNK_FIELD(FitnessRow, playerid, put(o, r.playerid)),
    VNK_FIELD(FitnessRow, name, put(o, r.name)),
    VNK_FIELD(FitnessRow, position, put(o, r.position)),
    VNK_FIELD(FitnessRow, overall, put(o, r.overall)),
    VNK_FIELD(FitnessRow, fitness, put(o, std::int64_t{r.fitness})),
    VNK_FIELD(FitnessRow, out, put(o, r.out)),
}});

// An absent view is null in the club object, while a present view without rows is an object with
// "players":[], so a reader can tell the two apart.
const auto kFitnessFields = by_key<FitnessView, 2>({{
    VNK_FIELD(FitnessView, source, put(o, r.source)),
    VNK_FIELD(FitnessView, players, put_rows(o, r.players, kFitnessRowFields)),
}});

const auto kPrizeFields = by_key<PrizeRow, 4>({{
    VNK_FIELD(PrizeRow, label, put(o, r.label)),
    VNK_FIELD(PrizeRow, position, put(o, r.position)),
    VNK_FIELD(PrizeRow, amount, put(o, r.amount)),
    VNK_FIELD(PrizeRow, current, put(o, r.current)),
}});

const auto kWageFields = by_key<WageRow, 5>({{
    VNK_FIELD(WageRow, playerid, put(o, r.playerid)),
    VNK_FIELD(WageRow, name, put(o, r.name)),
    VNK_FIELD(WageRow, position, put(o, r.position)),
    VNK_FIELD(WageRow, wage_week, put(o, r.wage_week)),
    VNK_FIELD(WageRow, contract_until, put(o, r.contract_until)),
}});

// The two lists are nested arrays among plain values; sorted, `prize` comes directly before
// `prize_note`, and `top_wages` before `transfer_budget`.
const auto kFinanceFields = by_key<FinanceView, 9>({{
    VNK_FIELD(FinanceView, transfer_budget, put(o, r.transfer_budget)),
    VNK_FIELD(FinanceView, start_transfer_budget, put(o, r.start_transfer_budget)),
    VNK_FIELD(FinanceView, wage_bill_week, put(o, r.wage_bill_week)),
    VNK_FIELD(FinanceView, club_worth, put(o, r.club_worth)),
    VNK_FIELD(FinanceView, income_season, put(o, r.income_season)),
    VNK_FIELD(FinanceView, expense_season, put(o, r.expense_season)),
    VNK_FIELD(FinanceView, prize, put_rows(o, r.prize, kPrizeFields)),
    VNK_FIELD(FinanceView, prize_note, put(o, r.prize_note)),
    VNK_FIELD(FinanceView, top_wages, put_rows(o, r.top_wages, kWageFields)),
}});

// Short keys mix with longer ones in byte order: age, d, ga, games, gf, l, name and so on.
const auto kManagerFields = by_key<ManagerView, 12>({{
    VNK_FIELD(ManagerView, name, put(o, r.name)),
    VNK_FIELD(ManagerView, nationality_id, put(o, r.nationality_id)),
    VNK_FIELD(ManagerView, nationality, put(o, r.nationality)),
    VNK_FIELD(ManagerView, age, put(o, r.age)),
    VNK_FIELD(ManagerView, since, put(o, r.since)),
    VNK_FIELD(ManagerView, seasons, put(o, r.seasons)),
    VNK_FIELD(ManagerView, games, put(o, r.games)),
    VNK_FIELD(ManagerView, w, put(o, r.w)),
    VNK_FIELD(ManagerView, d, put(o, r.d)),
    VNK_FIELD(ManagerView, l, put(o, r.l)),
    VNK_FIELD(ManagerView, gf, put(o, r.gf)),
    VNK_FIELD(ManagerView, ga, put(o, r.ga)),
}});

// The second entry is spelled out because its key and member differ: `short` is a C++ keyword and
// cannot name a member. Sorting looks at the key, so it lands between `label` and `status`.
const auto kObjectiveFields = by_key<ObjectiveRow, 5>({{
    VNK_FIELD(ObjectiveRow, label, put(o, r.label)),
    {"short", [](std::string& o, const ObjectiveRow& r) { put(o, r.short_label); }},
    VNK_FIELD(ObjectiveRow, detail, put(o, r.detail)),
    VNK_FIELD(ObjectiveRow, status, put(o, r.status)),
    VNK_FIELD(ObjectiveRow, icon, put(o, r.icon)),
}});

const auto kBoardFields = by_key<BoardView, 4>({{
    VNK_FIELD(BoardView, satisfaction, put(o, r.satisfaction)),
    VNK_FIELD(BoardView, start_rating, put(o, r.start_rating)),
    VNK_FIELD(BoardView, label, put(o, r.label)),
    VNK_FIELD(BoardView, objectives, put_rows(o, r.objectives, kObjectiveFields)),
}});

const auto kTrophyFields = by_key<TrophyRow, 2>({{
    VNK_FIELD(TrophyRow, comp, put(o, r.comp)),
    VNK_FIELD(TrophyRow, season_label, put(o, r.season_label)),
}});

// The root list comes last because its lambdas name the lists above. The wrapper chosen decides
// how emptiness looks: put_opt_record gives null, put_rows and put_texts give []. A new member
// needs an entry here and a higher count.
const auto kClubFields = by_key<ClubView, 19>({{
    VNK_FIELD(ClubView, teamid, put(o, r.teamid)),
    VNK_FIELD(ClubView, name, put(o, r.name)),
    VNK_FIELD(ClubView, league, put_opt_record(o, r.league, kLeagueFields)),
    VNK_FIELD(ClubView, ratings, put_opt_record(o, r.ratings, kRatingsFields)),
    VNK_FIELD(ClubView, form, put_rows(o, r.form, kFormFields)),
    VNK_FIELD(ClubView, next_match, put_opt_record(o, r.next_match, kNextMatchFields)),
    VNK_FIELD(ClubView, h2h, put_rows(o, r.h2h, kH2hFields)),
    VNK_FIELD(ClubView, compare, put_opt_record(o, r.compare, kCompareFields)),
    VNK_FIELD(ClubView, opp_style, put_opt_record(o, r.opp_style, kStyleFields)),
    VNK_FIELD(ClubView, opp_key_players, put_rows(o, r.opp_key_players, kKeyPlayerFields)),
    VNK_FIELD(ClubView, injuries, put_rows(o, r.injuries, kInjuryFields)),
    VNK_FIELD(ClubView, injuries_source, put(o, r.injuries_source)),
    VNK_FIELD(ClubView, suspensions, put_rows(o, r.suspensions, kSuspensionFields)),
    VNK_FIELD(ClubView, fitness, put_opt_record(o, r.fitness, kFitnessFields)),
    VNK_FIELD(ClubView, finance, put_opt_record(o, r.finance, kFinanceFields)),
    VNK_FIELD(ClubView, manager, put_opt_record(o, r.manager, kManagerFields)),
    VNK_FIELD(ClubView, board, put_opt_record(o, r.board, kBoardFields)),
    VNK_FIELD(ClubView, trophies, put_rows(o, r.trophies, kTrophyFields)),
    VNK_FIELD(ClubView, trophy_shelf, put_texts(o, r.trophy_shelf)),
}});

#undef VNK_FIELD

}  // namespace club_json_out

// Appends only the value, after whatever `out` already holds; the caller writes the `club` key and
// any comma. The field lists are filled during static initialization, so a call from another
// file's static initializer could find them still zeroed.
void append_club_json(std::string& out, const std::optional<ClubView>& club) {
  club_json_out::put_opt_record(out, club, club_json_out::kClubFields);
}

}  // namespace vnk::save
