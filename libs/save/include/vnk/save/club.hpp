// The club view of a career save: the `club` record of the analysis. Everything the club
// panels show about the user's club in the current season: its league row and ratings, the
// recent form, the next match with the opponent's form, style and key players, injuries,
// suspensions and fitness, money and the league prize estimate, the manager, the board and
// the trophies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vnk::save {

// The place can be absent while the counts are plain numbers starting at 0, so test `position`
// before use and do not read a 0 count as proof of a match record.
struct ClubLeague {
  std::int64_t compobjid = 0;
  std::int64_t leagueid = 0;
  std::string name;
  std::optional<std::int64_t> position;
  std::int64_t points = 0;
  std::int64_t played = 0;
  // Home and away against each other team: 20 teams give 2 x 19 = 38. One team would give 0 rounds
  // and none a negative number, hence no value below two.
  std::optional<std::int64_t> total_rounds;  // 2 x (teams - 1), with at least two teams
  std::int64_t w = 0;
  std::int64_t d = 0;
  std::int64_t l = 0;
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  // Unsigned, unlike the other counts here: `teams - 1` on 0 wraps to a huge number unless it is
  // converted to a signed type first.
  std::uint64_t teams = 0;
  friend bool operator==(const ClubLeague&, const ClubLeague&) = default;
};

// Zeros are only the starting values; a club without ratings is told by the empty optional in
// ClubView.
struct ClubRatings {
  std::int64_t ovr = 0;
  std::int64_t att = 0;
  std::int64_t mid = 0;
  std::int64_t def = 0;
  friend bool operator==(const ClubRatings&, const ClubRatings&) = default;
};

// One recent official match of the club, seen from the club.
struct FormRow {
  std::string date;  // "YYYY-MM-DD", empty when the stored date is not a date
  std::int64_t compobjid = 0;
  std::string comp;
  bool home = false;
  std::int64_t opp_teamid = 0;
  std::string opp;
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  // Kept apart from `gf` and `ga`, so a shoot-out never changes the goals. An empty value means no
  // shoot-out, which differs from one with 0 scored.
  std::optional<std::int64_t> pen_us;  // only after a penalty shoot-out
  std::optional<std::int64_t> pen_them;
  std::string result;  // "W", "D" or "L"
  friend bool operator==(const FormRow&, const FormRow&) = default;
};

// The opponent's place and points are separate optionals, since a fixture can be known without a
// league row for the other team.
struct NextMatch {
  std::string date;
  std::string time;  // "HH:MM"
  std::int64_t compobjid = 0;
  std::string comp;
  bool home = false;
  std::int64_t opp_teamid = 0;
  std::string opp;
  std::optional<std::int64_t> opp_position;
  std::optional<std::int64_t> opp_points;
  std::vector<std::string> opp_form;
  std::optional<std::string> stadium;  // never known
  friend bool operator==(const NextMatch&, const NextMatch&) = default;
};

// Told by home and away side, not from the club as FormRow is. To learn which goals are the
// club's, compare `home_teamid` with ClubView's `teamid`: a 2-1 row with the club away is a
// defeat.
struct H2hRow {
  std::string date;
  std::string comp;
  std::int64_t home_teamid = 0;
  std::string home;
  std::int64_t away_teamid = 0;
  std::string away;
  std::int64_t home_goals = 0;
  std::int64_t away_goals = 0;
  std::optional<std::int64_t> home_pen;
  std::optional<std::int64_t> away_pen;
  friend bool operator==(const H2hRow&, const H2hRow&) = default;
};

// Each figure can be missing by itself, and missing is not 0: an average of 0.0 goals is a real
// result. The doubles compare exactly, so equality relies on both sides being rounded alike.
struct TeamRatings {
  std::optional<std::int64_t> ovr;
  std::optional<double> avg_age;     // one decimal
  std::optional<double> gf_pg;       // two decimals
  std::optional<double> ga_pg;       // two decimals
  std::optional<double> avg_rating;  // two decimals
  friend bool operator==(const TeamRatings&, const TeamRatings&) = default;
};

// Both sides share one type so that they can be set against each other field by field; check both
// optionals first, as one team may lack a figure the other has.
struct TeamCompare {
  TeamRatings us;
  TeamRatings them;
  friend bool operator==(const TeamCompare&, const TeamCompare&) = default;
};

struct StyleItem {
  std::string label;
  std::int64_t value = 0;
  friend bool operator==(const StyleItem&, const StyleItem&) = default;
};

// The parts are independent: the texts may be absent while `items` has entries, or the reverse.
// The order of `items` counts in comparisons.
struct OppStyle {
  std::optional<std::string> formation;
  std::vector<StyleItem> items;
  std::optional<std::string> build_up;
  std::optional<std::string> tip;
  friend bool operator==(const OppStyle&, const OppStyle&) = default;
};

// `stat` is finished text with its caption in `stat_label`, so it cannot be used to rank rows
// numerically.
struct KeyPlayerRow {
  std::string name;
  std::string position;
  std::string stat;
  std::string stat_label;
  std::int64_t playerid = 0;
  std::int64_t overall = 0;
  friend bool operator==(const KeyPlayerRow&, const KeyPlayerRow&) = default;
};

// Holds display texts and no ids, so a row cannot be matched back to its fixture or team by key.
struct MissedMatchRow {
  std::string date;
  std::string opp;
  std::string comp;
  friend bool operator==(const MissedMatchRow&, const MissedMatchRow&) = default;
};

// An absent `days_left` means unknown, not a return today. Dates and day counts are separate
// optionals, so having one does not promise another.
struct InjuryRow {
  std::int64_t playerid = 0;
  std::string name;
  std::string position;
  std::int64_t overall = 0;
  std::string injury;
  std::int64_t severity = 0;
  std::optional<std::string> start;
  std::optional<std::string> return_date;
  std::optional<std::int64_t> days_total;
  std::optional<std::int64_t> days_left;
  std::vector<MissedMatchRow> missed;
  friend bool operator==(const InjuryRow&, const InjuryRow&) = default;
};

struct SuspensionRow {
  std::int64_t playerid = 0;
  std::string name;
  std::string position;
  std::int64_t overall = 0;
  std::int64_t games = 0;
  friend bool operator==(const SuspensionRow&, const SuspensionRow&) = default;
};

struct FitnessRow {
  std::string name;
  std::string position;
  std::int64_t playerid = 0;
  std::int64_t overall = 0;
  // Starts at 100, so a row left unfilled reads as full fitness. Convert it to a wider integer
  // before streaming: as an 8-bit type, 100 would print as the letter d.
  std::uint8_t fitness = 100;
  bool out = false;
  friend bool operator==(const FitnessRow&, const FitnessRow&) = default;
};

struct FitnessView {
  std::string source;  // "save"
  std::vector<FitnessRow> players;
  friend bool operator==(const FitnessView&, const FitnessView&) = default;
};

struct PrizeRow {
  std::string label;
  std::int64_t position = 0;
  std::int64_t amount = 0;
  bool current = false;
  friend bool operator==(const PrizeRow&, const PrizeRow&) = default;
};

// `contract_until` starts with the same "06/" in each row, so for four-digit years text order is
// also year order: "06/2026" comes before "06/2027".
struct WageRow {
  std::string name;
  std::string position;
  std::optional<std::string> contract_until;  // "06/{year}"
  std::int64_t playerid = 0;
  std::int64_t wage_week = 0;
  friend bool operator==(const WageRow&, const WageRow&) = default;
};

// The money figures are optional so that a budget of 0 stays distinct from one that is not known;
// a sum over them must skip the empty ones.
struct FinanceView {
  std::optional<std::int64_t> transfer_budget;
  std::optional<std::int64_t> start_transfer_budget;
  std::optional<std::int64_t> wage_bill_week;
  std::optional<std::int64_t> club_worth;
  std::optional<std::int64_t> income_season;
  std::optional<std::int64_t> expense_season;
  std::vector<PrizeRow> prize;
  std::optional<std::string> prize_note;
  std::vector<WageRow> top_wages;  // at most six
  friend bool operator==(const FinanceView&, const FinanceView&) = default;
};

// The match counts start at 0 and cannot show by themselves that no record was found, whereas
// `age`, `since` and `seasons` can be empty.
struct ManagerView {
  std::string name;
  std::int64_t nationality_id = 0;
  std::string nationality;
  std::optional<std::int64_t> age;
  std::optional<std::string> since;
  std::optional<std::int64_t> seasons;
  std::int64_t games = 0;
  std::int64_t w = 0;
  std::int64_t d = 0;
  std::int64_t l = 0;
  std::int64_t gf = 0;
  std::int64_t ga = 0;
  friend bool operator==(const ManagerView&, const ManagerView&) = default;
};

struct ObjectiveRow {
  std::string label;
  // `short` is a C++ keyword and cannot name a member, hence the different name here.
  std::string short_label;  // written under `short`
  std::string detail;
  // Plain text that starts empty, not as "pending", so whoever builds a row must set one of the
  // four words.
  std::string status;  // "pending", "ok", "risk" or "fail"
  std::string icon;    // "barChart" or "trophy"
  friend bool operator==(const ObjectiveRow&, const ObjectiveRow&) = default;
};

struct BoardView {
  // The type does not enforce the range, and the default 0 is its lowest value rather than a sign
  // of missing data.
  std::int64_t satisfaction = 0;  // 0..100
  std::optional<std::int64_t> start_rating;
  std::string label;
  std::vector<ObjectiveRow> objectives;
  friend bool operator==(const BoardView&, const BoardView&) = default;
};

struct TrophyRow {
  std::string comp;
  std::string season_label;
  friend bool operator==(const TrophyRow&, const TrophyRow&) = default;
};

// Optional members tell "not available" from a value, but an empty vector alone cannot tell "none"
// from "not known". Equality goes member by member through the nested records, so a reordered list
// makes two views differ.
struct ClubView {
  std::int64_t teamid = 0;
  std::string name;
  std::optional<ClubLeague> league;
  std::optional<ClubRatings> ratings;
  std::vector<FormRow> form;
  std::optional<NextMatch> next_match;
  std::vector<H2hRow> h2h;
  std::optional<TeamCompare> compare;
  std::optional<OppStyle> opp_style;
  std::vector<KeyPlayerRow> opp_key_players;
  std::vector<InjuryRow> injuries;
  // Read this before `injuries`: an empty list means nobody is injured only when the source is
  // "save".
  std::string injuries_source = "unknown";  // "save" once the fitness section was read
  std::vector<SuspensionRow> suspensions;
  std::optional<FitnessView> fitness;
  std::optional<FinanceView> finance;
  std::optional<ManagerView> manager;
  std::optional<BoardView> board;
  std::vector<TrophyRow> trophies;
  std::vector<std::string> trophy_shelf;
  friend bool operator==(const ClubView&, const ClubView&) = default;
};

}  // namespace vnk::save
