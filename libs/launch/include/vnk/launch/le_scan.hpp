// Finding the Live Editor copies of the machine that belong to no known pack: the traces that
// Windows and Live Editor's installer leave in the registry, then a breadth-first folder search
// of the user's folders and the fixed drives that stops 2 seconds after the run started.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/launch/le.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kLiveEditorSearchBudget{2};
inline constexpr int kUserFolderDepth = 3;
inline constexpr int kDriveDepth = 2;

struct ScanStats {
  std::uint64_t duration_ms = 0;
  std::uint64_t registry_hits = 0;
  std::uint64_t scan_hits = 0;
  bool timed_out = false;
  friend bool operator==(const ScanStats&, const ScanStats&) = default;
};

struct LiveEditorSearch {
  std::vector<LiveEditorHit> hits;  // in order_live_editor_hits order
  ScanStats stats;
};

// The registry keys whose value names are programs the user has run, in reading order.
const std::vector<std::string_view>& live_editor_trace_keys();
// Live Editor's installer keys holding "Install Dir", FC 27 first.
const std::vector<std::string_view>& live_editor_install_keys();

// The folder of a Launcher.exe named by a program trace ("...\Launcher.exe.FriendlyAppName",
// quoted or not); none for any other program.
std::optional<fs::path> trace_folder(std::string_view value_name);

// Keys of every pack's le_dir, root\Main\le and root\le.
std::set<std::string> pack_live_editor_keys(const std::vector<PackInfo>& packs);
// A folder of the known packs, or a folder named "le" beside mm\FIFA Mod Manager.exe.
bool is_pack_live_editor(const fs::path& dir, const std::set<std::string>& pack_le_keys);
// The path itself (not followed) is a symbolic link or junction.
bool is_link_or_junction(const fs::path& path);

// The shared state of one discovery run's folder passes.
struct SearchContext {
  const platform::Clock& clock;
  std::chrono::steady_clock::time_point deadline;
  const std::set<std::string>& pack_le_keys;
  const std::set<std::string>& game_keys;
  std::set<std::string> visited;
  std::set<std::string>& seen;
  std::vector<LiveEditorHit>& hits;
  std::uint64_t scan_hits = 0;
  bool timed_out = false;

  bool deadline_passed() const { return clock.steady_now() >= deadline; }
};

// Breadth first below each root, at most `max_depth` levels; the folders never searched are
// skipped (the drive-root list only directly under a root in drive mode).
void search_live_editors(const std::vector<fs::path>& roots, int max_depth, bool drive_mode, SearchContext& ctx);

// Folder names never searched: at any depth, and directly under a drive root.
bool is_never_searched(std::string_view lower_name, bool under_drive_root);

// Version (higher first), then source (higher first), then folder (path order); stable.
void order_live_editor_hits(std::vector<LiveEditorHit>& hits);

// One whole run over the machine: registry traces, then the user folders (depth 3) and the
// fixed drives (depth 2) until the deadline. Never fails.
LiveEditorSearch discover_live_editors(const std::vector<PackInfo>& packs, const platform::Machine& machine);

}  // namespace vnk::launch
