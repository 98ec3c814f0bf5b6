/*
 * Holds single polling steps that compare what they find now with what the watch record kept from
 * the step before, and emit an event on a change. The save step waits until the newest career save
 * has settled; the live step compares fingerprints of the running career. The caller must pass the
 * same record each time.
 */
#include "program/watchers.hpp"

#include "program/app_state.hpp"
#include "overlay/live.hpp"
#include "program/settings.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/siphash.hpp"
#include "vnk/save/players.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {
namespace {

// Little-endian bytes of the low `width` bytes of v.
void feed(core::SipHasher13& h, std::uint64_t v, unsigned width) {
  // The width may be at most 8, the size of this buffer. 0x1234 with width 2 gives the bytes 34 12
  // on any machine.
  char b[8];
  for (unsigned i = 0; i < width; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  h.write(std::string_view(b, width));
}

}  // namespace

bool operator==(const SaveStamp& a, const SaveStamp& b) {
  return a.stamp == b.stamp &&
         save::same_path_components(core::path_text(a.path), core::path_text(b.path));
}

void save_watch_step(SaveWatch& watch, App& app) {
  // While watching is off the record stays untouched, so a save changed meanwhile is still
  // reported once watching is on again.
  if (!app.state.settings.with([](const Settings& s) { return s.watch_saves; })) return;
  auto newest = save::newest_career_save_entry(game_settings_dir(app.state));
  if (!newest) return;
  SaveStamp current{std::move(newest->path), newest->stamp};
  // The first save found is only the baseline and emits nothing.
  if (!watch.reported) {
    watch.reported = current;
    watch.previous = std::move(current);
    return;
  }
  // A change must look the same in two steps running, so a file still being written isn't reported
  // early. With stamps A, B, B the event comes at the second B.
  if (!watch.previous || current != *watch.previous) {
    watch.previous = std::move(current);
    return;
  }
  if (current != *watch.reported) {
    (void)app.shell.emit("save-changed", core::json_compact(core::Json{{"path", core::path_text(current.path)}}));
    watch.reported = std::move(current);
  }
}

void live_watch_step(LiveWatch& watch, App& app) {
  const auto data = read_live_data(app.state.live_reader, app.services);
  if (!data) {
    // The end of a live career is emitted once, not at each step without data.
    if (watch.was_live) (void)app.shell.emit("career-live-changed", R"({"live":false})");
    watch.was_live = false;
    return;
  }
  const std::uint64_t fingerprint = live_fingerprint(*data);
  if (!watch.was_live || fingerprint != watch.last_fingerprint) {
    const core::Json payload{{"date", save::format_civil_date(data->date)}, {"live", true}};
    (void)app.shell.emit("career-live-changed", core::json_compact(payload));
    watch.last_fingerprint = fingerprint;
  }
  watch.was_live = true;
}

std::uint64_t live_fingerprint(const save::LiveCareerInput& data) {
  // Only totals are hashed, so the order of players or rows doesn't matter. Unsigned sums wrap
  // rather than overflow.
  std::uint64_t apps = 0, goals = 0, mins = 0, table = 0, played = 0;
  for (const auto& s : data.slots) {
    apps += static_cast<std::uint64_t>(s.app);
    goals += static_cast<std::uint64_t>(s.goals);
    mins += static_cast<std::uint64_t>(s.mins);
  }
  for (const auto& standing : data.standings) {
    for (const auto& r : standing.rows) table += static_cast<std::uint64_t>(r.pts) + static_cast<std::uint64_t>(r.gf);
  }
  for (const auto& f : data.fixtures) played += static_cast<std::uint64_t>(f.played);
  core::SipHasher13 h;
  // The order and widths of these values are part of the fingerprint; changing either changes the
  // result for the same data.
  feed(h, static_cast<std::uint32_t>(data.date.year), 4);
  feed(h, data.date.month, 1);
  feed(h, data.date.day, 1);
  feed(h, static_cast<std::uint64_t>(data.user_teamid), 8);
  feed(h, data.slots.size(), 8);
  for (std::uint64_t sum : {apps, goals, mins, table, played}) feed(h, sum, 8);
  return h.finish();
}

}  // namespace vnk::app
