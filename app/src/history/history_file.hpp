// A career's history file: its records and their JSON text. Every record reads from an
// object or from an array of its fields' values in field order, and is written as an
// object with every member in field order.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"

namespace vnk::app {

// ---- the parts of a season ----

struct HistoryTeamRef {
  std::int64_t teamid = 0;
  std::string name;
  friend bool operator==(const HistoryTeamRef&, const HistoryTeamRef&) = default;
};

// A standings table and the user's club's place in it (1 = first).
struct UserPosition {
  std::int64_t compobjid = 0;
  std::string name;
  std::int64_t pos = 0;
  friend bool operator==(const UserPosition&, const UserPosition&) = default;
};

// A competition and the club in first place.
struct SeasonChampion {
  std::int64_t compobjid = 0;
  std::string name;
  std::string team;
  friend bool operator==(const SeasonChampion&, const SeasonChampion&) = default;
};

struct AwardTop3 {
  std::string name;
  std::string team;
  double points = 0;
  friend bool operator==(const AwardTop3&, const AwardTop3&) = default;
};

struct GoldenShoeTop3 {
  std::string name;
  std::string team;
  std::int64_t goals = 0;
  double points = 0;
  friend bool operator==(const GoldenShoeTop3&, const GoldenShoeTop3&) = default;
};

struct TopScorerRef {
  std::string name;
  std::int64_t goals = 0;
  friend bool operator==(const TopScorerRef&, const TopScorerRef&) = default;
};

struct TopAssistRef {
  std::string name;
  std::int64_t assists = 0;
  friend bool operator==(const TopAssistRef&, const TopAssistRef&) = default;
};

struct UserTotals {
  std::int64_t app = 0;
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  friend bool operator==(const UserTotals&, const UserTotals&) = default;
};

// One season of a career. Read from an object, a member left out is refused except the
// four optional parts (none), `golden_shoe_top3` (empty) and `matches_played` (0).
struct SeasonSnapshot {
  std::int32_t season_start = 0;
  std::string season_label;
  std::string last_date;  // "YYYY-MM-DD" of the analysis that last wrote it
  bool final = false;
  std::optional<HistoryTeamRef> user_team;
  std::optional<UserPosition> user_position;
  std::vector<SeasonChampion> champions;
  std::vector<AwardTop3> ballon_dor_top3;
  std::vector<AwardTop3> kopa_top3;
  std::vector<GoldenShoeTop3> golden_shoe_top3;
  std::int64_t matches_played = 0;
  std::optional<TopScorerRef> user_top_scorer;
  std::optional<TopAssistRef> user_top_assist;
  UserTotals user_totals;
  friend bool operator==(const SeasonSnapshot&, const SeasonSnapshot&) = default;
};

// ---- the root and the player records ----

struct GrowthPoint {
  std::string date;
  std::int64_t overall = 0;
  std::int64_t potential = 0;
  friend bool operator==(const GrowthPoint&, const GrowthPoint&) = default;
};

struct StoredPlayerGrowth {
  std::string name;
  std::string position;
  std::vector<GrowthPoint> points;  // oldest date first, at most 60
  friend bool operator==(const StoredPlayerGrowth&, const StoredPlayerGrowth&) = default;
};

struct StoredPlayerSeasonTotal {
  std::int64_t playerid = 0;
  std::string name;
  std::int64_t app = 0;
  std::int64_t goals = 0;
  friend bool operator==(const StoredPlayerSeasonTotal&, const StoredPlayerSeasonTotal&) = default;
};

struct StoredSeasonPlayers {
  std::string last_date;
  std::vector<StoredPlayerSeasonTotal> players;  // by playerid
  friend bool operator==(const StoredSeasonPlayers&, const StoredSeasonPlayers&) = default;
};

struct StoredHistory {
  std::string career_key;  // the stem of the save analysed last
  std::string career_id;   // "{number}|{name}" from the save header; empty when never known
  std::vector<SeasonSnapshot> seasons;  // newest season first
  std::map<std::int64_t, StoredPlayerGrowth> growth_by_player;
  std::map<std::int32_t, StoredSeasonPlayers> season_user_players;  // by season start
  friend bool operator==(const StoredHistory&, const StoredHistory&) = default;
};

// Reads a whole history file. Strict JSON, nesting at most 128 levels; a field given twice
// is refused, a map key given twice keeps the later record; map keys are exact decimal
// integers. Nothing partial is answered.
std::expected<StoredHistory, std::string> parse_stored_history(std::string_view text);

// The file's text: two-blank indent, LF line ends, no final line end, "[]" and "{}" for
// empty lists and maps, reals in their shortest form (12.0), a real that is not finite as
// null.
std::string format_stored_history(const StoredHistory& history);

// A season as a value: the same members, keys in byte order.
core::Json season_snapshot_to_value(const SeasonSnapshot& season);
// Seasons read back from such values, under the file's rules.
std::expected<std::vector<SeasonSnapshot>, std::string> parse_season_list(const core::Json& seasons);

}  // namespace vnk::app
