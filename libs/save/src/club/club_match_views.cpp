// The club's last five official results, its next match with the opponent's place and form,
// and this season's earlier meetings with that opponent.
#include "club/club_matches.hpp"
#include "club/club_orders.hpp"
#include "club/club_parts.hpp"

namespace vnk::save {

namespace {

// The limit serves both the club's own form and the opponent's.
constexpr std::size_t kFormMatches = 5;

// The row is told from the club's side: goals and penalties are ours first, whichever side was at
// home.
FormRow form_row(const ClubContext& ctx, const ClubMatch& m) {
  const TeamScore s = score_for(m, ctx.club);
  FormRow r;
  r.date = match_date_text(m.date);
  r.compobjid = m.compobjid;
  r.comp = ctx.comps->name(m.compobjid);
  r.home = m.home_teamid == ctx.club;
  r.opp_teamid = r.home ? m.away_teamid : m.home_teamid;
  r.opp = team_name_or_id(*ctx.teams, r.opp_teamid);
  r.gf = s.gf;
  r.ga = s.ga;
  // Penalty figures are passed on just for a match decided by a shoot-out; otherwise the fields
  // stay unset.
  if (m.status == 3) {
    r.pen_us = s.pf;
    r.pen_them = s.pa;
  }
  r.result = std::string(result_letter(m, ctx.club));
  return r;
}

// Unlike a form row, this keeps the home and away sides as they were played, so the figures are
// not swapped for the club.
H2hRow h2h_row(const ClubContext& ctx, const ClubMatch& m) {
  H2hRow r;
  r.date = match_date_text(m.date);
  r.comp = ctx.comps->name(m.compobjid);
  r.home_teamid = m.home_teamid;
  r.home = team_name_or_id(*ctx.teams, m.home_teamid);
  r.away_teamid = m.away_teamid;
  r.away = team_name_or_id(*ctx.teams, m.away_teamid);
  r.home_goals = m.home_goals;
  r.away_goals = m.away_goals;
  if (m.status == 3) {
    r.home_pen = m.home_pen;
    r.away_pen = m.away_pen;
  }
  return r;
}

NextMatch next_match_of(const ClubContext& ctx, const ClubMatch& m, std::int64_t opponent) {
  NextMatch n;
  n.date = match_date_text(m.date);
  n.time = match_time_text(m.time);
  n.compobjid = m.compobjid;
  n.comp = ctx.comps->name(m.compobjid);
  n.home = m.home_teamid == ctx.club;
  n.opp_teamid = opponent;
  n.opp = team_name_or_id(*ctx.teams, opponent);
  // An opponent missing from the places, for example one from another league, gets no position or
  // points.
  if (const auto it = ctx.places.find(opponent); it != ctx.places.end()) {
    n.opp_position = it->second.pos;
    n.opp_points = it->second.pts;
  }
  const MatchRefs opp_played = team_played_matches(ctx.matches, opponent, true, *ctx.comps);
  n.opp_form = result_letters(last_matches(opp_played, kFormMatches), opponent);
  return n;
}

}  // namespace

// Form is filled first and does not depend on a coming match. Without one, the opponent, the next
// match and the earlier meetings stay unset.
MatchViews build_match_views(const ClubContext& ctx) {
  MatchViews out;
  for (const ClubMatch* m : last_matches(team_played_matches(ctx.matches, ctx.club, true, *ctx.comps), kFormMatches)) {
    out.form.push_back(form_row(ctx, *m));
  }
  out.coming = team_coming_matches(ctx.matches, ctx.club);
  // `team_coming_matches` returns list order, so without this sort the front would not be the
  // earliest match.
  sort_matches(out.coming);
  if (out.coming.empty()) return out;
  const ClubMatch& next = *out.coming.front();
  const std::int64_t opponent = next.home_teamid == ctx.club ? next.away_teamid : next.home_teamid;
  out.opponent = opponent;
  out.next_match = next_match_of(ctx, next, opponent);
  // Friendlies count here, though not in the form. Each listed match already involves the club, so
  // finding the opponent on either side is enough to make it a meeting of the two.
  for (const ClubMatch* m : team_played_matches(ctx.matches, ctx.club, false, *ctx.comps)) {
    if (m->home_teamid == opponent || m->away_teamid == opponent) out.h2h.push_back(h2h_row(ctx, *m));
  }
  return out;
}

}  // namespace vnk::save
