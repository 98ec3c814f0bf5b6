// Live Editor copies: the search and its shared record, the bounded wait for a running search,
// the choice for a pack, and the list behind the three Live Editor commands.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "program/app_state.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/le.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::app {

struct App;

// The wait of the pack status and the launch for a running search.
inline constexpr std::chrono::nanoseconds kChoiceWait = std::chrono::milliseconds(300);
// The wait of the Live Editor commands.
inline constexpr std::chrono::nanoseconds kLeCommandWait = std::chrono::seconds(2) + std::chrono::nanoseconds(250'000'000);

inline constexpr std::string_view kPickLiveEditorTitle = "Chọn thư mục Live Editor";
inline constexpr std::string_view kNotLiveEditorText =
    "Thư mục này không phải Live Editor (cần có Launcher.exe và FCLiveEditor.DLL).";

// A folder that holds Launcher.exe and FCLiveEditor.DLL (names compared ignoring ASCII case).
bool is_live_editor_dir(const std::filesystem::path& dir);

// One search over the machine for the known packs. Holds `scan_lock` for the whole run, so two
// searches never overlap; publishes its result in `scan` at once and wakes every waiter.
launch::ScanStats detect_live_editors(std::shared_ptr<LeScanShared> scan, std::shared_ptr<std::mutex> scan_lock,
                                      std::vector<PackPtr> packs, const platform::Machine& machine);

// Returns when a search has finished or none is running, or when `budget` has passed (at
// once for a zero budget).
void wait_for_live_editor_search(LeScanShared& scan, std::chrono::nanoseconds budget, const platform::Machine& machine);

// The copy for the pack (none: no pack) among the copies found and by the settings' choice,
// after waiting at most `budget` for a running search.
launch::LiveEditorSelection choose_live_editor_after_search(const AppState& state, const launch::PackInfo* pack,
                                                            std::chrono::nanoseconds budget, const platform::Machine& machine);

// The candidate list of the current pack as the Live Editor commands answer it. With `rescan`
// a new search runs first; otherwise one runs only when none ever started, and a running one
// is waited for at most 2.25 s.
core::Json le_pick_command(AppState& state, bool rescan, const platform::Machine& machine);

}  // namespace vnk::app
