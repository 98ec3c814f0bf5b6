// The save watcher and the live watcher: one look each, with what they remember between
// looks. The threads that setup starts call these on their fixed periods.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "program/app.hpp"
#include "vnk/core/file_stamp.hpp"
#include "vnk/save/live_input.hpp"

namespace vnk::app {

inline constexpr std::chrono::milliseconds kSaveWatchPeriod{2000};
inline constexpr std::chrono::milliseconds kLiveWatchPeriod{4000};

// One state of a save file as the folder listing shows it.
struct SaveStamp {
  std::filesystem::path path;
  core::FileStamp stamp;
};
// Paths compared component by component.
bool operator==(const SaveStamp& a, const SaveStamp& b);

struct SaveWatch {
  std::optional<SaveStamp> reported;  // last reported, or taken as known at the first look
  std::optional<SaveStamp> previous;  // the newest save of the previous look that found one
};

// One look at the game's settings folder while `watch_saves` is on: `save-changed` with the
// newest career save's path once it has changed and then looked the same at the next look.
// The first newest save ever found is taken as known.
void save_watch_step(SaveWatch& watch, App& app);

struct LiveWatch {
  bool was_live = false;
  std::uint64_t last_fingerprint = 0;
};

// One read of the running game: `career-live-changed` {"date", "live": true} when live data
// appears or its fingerprint changes, {"live": false} once when it is gone.
void live_watch_step(LiveWatch& watch, App& app);

// SipHash-1-3 (zero key) over the date, the user's team, the number of statistics lines and
// the sums of their appearances, goals and minutes, of points plus goals for over every
// standing row, and of played fixtures: what changes when a match is played or a day passes.
std::uint64_t live_fingerprint(const save::LiveCareerInput& data);

}  // namespace vnk::app
