// Live career data of the running game: the reader's link to the game process, kept between
// reads in the application state, the read itself, and the document form of its result.
#pragma once

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "vnk/core/json.hpp"
#include "vnk/live/career.hpp"
#include "vnk/live/memory.hpp"
#include "vnk/platform/machine.hpp"
#include "vnk/save/live_input.hpp"

namespace vnk::app {

// The reader's link to one running game process.
struct GameLink {
  live::GameProcess process;
  // The registry slot the module scan found; none while it has found nothing.
  std::optional<std::uint64_t> registry_slot;
};

// The live reader's slot of the application state: no link or one, behind the lock that
// one read holds from its start to its end, a module scan included. So the live watcher,
// the analysis and the overlay read the game one at a time.
struct LiveReader {
  std::mutex lock;
  std::optional<GameLink> link;
};

// What the running game holds of the loaded career; none when no game process runs, no
// career is loaded or the memory does not have the expected shape. Keeps the link between
// calls: it is dropped only when no game process is listed, or when its process has left
// the list or exited; a read that fails while the game runs keeps it with its slot.
std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const platform::ProcessList& processes,
                                                    const platform::ProcessMemory& memory);
inline std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const platform::Machine& machine) {
  return read_live_data(reader, machine.processes, machine.memory);
}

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
