// The one record of mutable state shared by commands, background threads and handlers.
// Each field has its own lock or is an atomic flag; no lock covers the whole record.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "overlay/live.hpp"
#include "program/locked.hpp"
#include "program/settings.hpp"
#include "update/update.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/le.hpp"
#include "vnk/platform/program_folders.hpp"

namespace vnk::launch {
struct PackInfo;
}

namespace vnk::app {

// What the Live Editor search found. Written only by detect_live_editors, whole, at the end
// of a run; `done` stays set once a run has finished.
struct LiveEditorScan {
  std::vector<launch::LiveEditorHit> found;
  std::uint64_t duration_ms = 0;
  bool timed_out = false;
  std::uint64_t registry_hits = 0;
  std::uint64_t scan_hits = 0;
  bool done = false;
  bool running = false;
};

// The search record with its lock and the condition variable its waiters use.
struct LeScanShared {
  std::mutex m;
  std::condition_variable cv;
  LiveEditorScan scan;
};

using PackPtr = std::shared_ptr<const launch::PackInfo>;

struct AppState {
  explicit AppState(platform::ProgramFolders program_folders) : folders(std::move(program_folders)) {}

  // Built once at start-up; never changed.
  const platform::ProgramFolders folders;
  std::shared_ptr<LeScanShared> le_scan = std::make_shared<LeScanShared>();
  // Held by a Live Editor search for its whole run.
  std::shared_ptr<std::mutex> le_scan_lock = std::make_shared<std::mutex>();
  // The selected pack; a PackInfo is never changed once shared.
  Locked<PackPtr> current_pack_slot;
  Locked<Settings> settings;
  Locked<std::optional<UpdateInfo>> pending_update;
  Locked<std::optional<std::filesystem::path>> replaced_pack;
  Locked<std::optional<std::vector<std::filesystem::path>>> imported_archive;
  // The live reader's link to the running game; its lock is held for the whole of one read.
  LiveReader live_reader;
  std::atomic<bool> import_running{false};
  std::atomic<bool> import_cancel{false};
  std::atomic<bool> exit_after_import{false};
};

// A copy of the current pack (none when no pack is selected).
inline PackPtr current_pack(const AppState& s) { return s.current_pack_slot.get(); }

// Builds the state around the folders and the settings read from their settings.json.
std::unique_ptr<AppState> load_settings(const platform::ProgramFolders& folders, PackPtr initial_pack = nullptr);

}  // namespace vnk::app
