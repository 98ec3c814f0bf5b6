// Live career data of the running game: the reader's link to the game process, kept between
// reads in the application state, the read itself, and the document form of its result.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "vnk/core/json.hpp"
#include "vnk/live/career.hpp"
#include "vnk/live/memory.hpp"
#include "vnk/platform/machine.hpp"
#include "vnk/platform/timed_wait.hpp"
#include "vnk/save/live_input.hpp"

namespace vnk::app {

struct Services;

// The reader's link to one running game process.
struct GameLink {
  live::GameProcess process;
  // The registry slot the module scan found; none while it has found nothing.
  std::optional<std::uint64_t> registry_slot;
};

// The longest that one live read takes, its wait for another read included: the game is
// another program, and a process that holds the reader up (a module of odd mappings, a
// flood of code patterns, an exit in the middle of a scan) must not hold up the analysis or
// the overlay. Past it the read answers no live data and its caller goes on without.
inline constexpr std::chrono::milliseconds kLiveReadBudget{5000};

// The live reader's slot of the application state: no link or one. One read runs at a
// time, a module scan included: the live watcher, the analysis and the overlay read the game
// one after another. `lock` guards `busy`; the read that set `busy` alone touches `link`
// until it clears it (with no read running, `link` is read under `lock`).
struct LiveReader {
  std::mutex lock;
  std::condition_variable idle;
  bool busy = false;
  std::optional<GameLink> link;
};

// What a live read uses: the process list, the processes' memory, the clock and the timed
// wait for a read that runs, and the read's time budget.
struct LiveSources {
  const platform::ProcessList& processes;
  const platform::ProcessMemory& memory;
  const platform::Clock& clock;
  platform::TimedWaiter& waiter;
  std::chrono::milliseconds budget = kLiveReadBudget;
};

// What the running game holds of the loaded career; none when no game process runs, no
// career is loaded, the memory does not have the expected shape, or the answer is not
// there within the budget (waiting for another read included). Keeps the link between
// calls: it is dropped only when no game process is listed, or when its process has left
// the list or exited; a read that fails while the game runs keeps it with its slot.
std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const LiveSources& sources);
inline std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const platform::Machine& machine,
                                                           std::chrono::milliseconds budget = kLiveReadBudget) {
  return read_live_data(reader, LiveSources{machine.processes, machine.memory, machine.clock, machine.waiter, budget});
}
// With the program's machine, timed wait and budget.
std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const Services& services);

// The document form of a live career: "date" [year, month, day], "user_teamid",
// "standings" (objects of "compobjid", "code", "rows" of "teamid" "w" "d" "l" "gf" "ga"
// "pts"), "fixtures" (objects of "compobjid", "played", "total") and "slots" (objects of
// the fifteen statistics fields).
core::Json live_career_document(const save::LiveCareerInput& career);
// Reads a document strictly: members by name, other names skipped, every field required
// but "code", integers within their field's range; a record may also be an array of its
// fields in order. The error names the record of a value of the wrong kind, e.g. "invalid
// type: integer `1`, expected struct LiveStandingInput".
std::expected<save::LiveCareerInput, std::string> read_live_career_document(const core::Json& document);

}  // namespace vnk::app
