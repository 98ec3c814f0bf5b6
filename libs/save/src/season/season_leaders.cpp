#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "t3db/cells.hpp"
#include "season/season_lists.hpp"
#include "season/season_math.hpp"
#include "season/analysis_orders.hpp"

namespace vnk::save {

namespace {

// What a leader list is ordered by; the player id makes the order total.
template <class Value>
struct LeaderKey {
  Value value;
  std::int64_t app;
  std::int64_t playerid;
};

template <class Value>
LeaderRowOf<Value> leader_row(const PlayerSeasonTotals& t, const TeamNames& teams, Value value) {
  return {t.playerid, std::string(t.name), cells::text_in(teams, t.teamid), t.teamid, value, t.app};
}

// The first kLeaderLimit of the players offered, in the order `before`, as rows. Only the rows kept
// are built, and only as many candidates are held: a season has tens of thousands of players.
template <class Value>
class TopRows {
 public:
  using Candidate = std::pair<const PlayerSeasonTotals*, Value>;
  using Before = bool (*)(const LeaderKey<Value>&, const LeaderKey<Value>&);

  explicit TopRows(Before before) : before_(before) { kept_.reserve(kLeaderLimit); }

  void offer(const PlayerSeasonTotals& t, Value value) {
    const Candidate c{&t, value};
    const auto worse = [this](const Candidate& a, const Candidate& b) { return first(a, b); };
    if (kept_.size() < kLeaderLimit) {
      kept_.push_back(c);
      std::push_heap(kept_.begin(), kept_.end(), worse);
    } else if (first(c, kept_.front())) {
      std::pop_heap(kept_.begin(), kept_.end(), worse);
      kept_.back() = c;
      std::push_heap(kept_.begin(), kept_.end(), worse);
    }
  }

  std::vector<LeaderRowOf<Value>> rows(const TeamNames& teams) {
    std::sort_heap(kept_.begin(), kept_.end(), [this](const Candidate& a, const Candidate& b) { return first(a, b); });
    std::vector<LeaderRowOf<Value>> out;
    out.reserve(kept_.size());
    for (const Candidate& c : kept_) out.push_back(leader_row(*c.first, teams, c.second));
    return out;
  }

 private:
  // Equal keys keep the totals' order, so the order is total.
  bool first(const Candidate& a, const Candidate& b) const {
    const LeaderKey<Value> x{a.second, a.first->app, a.first->playerid};
    const LeaderKey<Value> y{b.second, b.first->app, b.first->playerid};
    if (before_(x, y)) return true;
    return !before_(y, x) && a.first < b.first;
  }

  Before before_;
  std::vector<Candidate> kept_;  // a heap whose front is the last kept
};

// Figure descending, then fewer appearances, then player id.
bool counting_before(const LeaderKey<std::int64_t>& a, const LeaderKey<std::int64_t>& b) {
  if (a.value != b.value) return a.value > b.value;
  if (a.app != b.app) return a.app < b.app;
  return a.playerid < b.playerid;
}

// Rating descending, then more appearances, then player id.
bool rating_before(const LeaderKey<double>& a, const LeaderKey<double>& b) {
  if (total_order_less(b.value, a.value)) return true;
  if (total_order_less(a.value, b.value)) return false;
  if (a.app != b.app) return a.app > b.app;
  return a.playerid < b.playerid;
}

}  // namespace

std::vector<PlayerSeasonTotals> collect_season_totals(RowsByPlayer<PlayerSeasonTotals> totals) {
  return std::move(totals.rows);
}

std::int64_t largest_appearances(const std::vector<PlayerSeasonTotals>& totals) {
  if (totals.empty()) return 0;
  std::int64_t best = totals.front().app;
  for (const PlayerSeasonTotals& t : totals) best = std::max(best, t.app);
  return best;
}

double largest_official_matches(const std::vector<PlayerSeasonTotals>& totals) {
  double best = 0.0;
  for (const PlayerSeasonTotals& t : totals) {
    if (!std::isnan(t.official_matches) && t.official_matches > best) best = t.official_matches;
  }
  return best;
}

SeasonLeaders build_season_leaders(const std::vector<PlayerSeasonTotals>& totals, const TeamNames& teams,
                                   const PlayerIndex& players) {
  const auto goalkeeper = [&](const PlayerSeasonTotals& t) {
    const PlayerInfo* info = indexed_player(t, players);
    return info != nullptr && info->position == 0;
  };
  const std::int64_t largest_app = largest_appearances(totals);
  // The five lists in one walk over the totals: the players whose figure is above 0 (for clean
  // sheets, goalkeepers of the index), and for the rating those with a rated appearance and at
  // least 5 appearances and 30% of the most.
  TopRows<std::int64_t> goals(counting_before), assists(counting_before), motm(counting_before),
      clean_sheets(counting_before);
  TopRows<double> rating(rating_before);
  for (const PlayerSeasonTotals& t : totals) {
    if (t.goals > 0) goals.offer(t, t.goals);
    if (t.assists > 0) assists.offer(t, t.assists);
    if (t.motm > 0) motm.offer(t, t.motm);
    if (t.clean_sheets > 0 && goalkeeper(t)) clean_sheets.offer(t, t.clean_sheets);
    // Compared wider than 64 bits: appearances read from the game can be any value.
    const bool enough = t.app >= 5 && static_cast<__int128>(t.app) * 100 >= static_cast<__int128>(largest_app) * 30;
    if (t.rated_app > 0 && enough) rating.offer(t, round_to(average_rating(t.rating_sum_x10, t.rated_app), 100.0));
  }
  SeasonLeaders out;
  out.goals = goals.rows(teams);
  out.assists = assists.rows(teams);
  out.motm = motm.rows(teams);
  out.clean_sheets = clean_sheets.rows(teams);
  out.avg_rating = rating.rows(teams);
  return out;
}

}  // namespace vnk::save
