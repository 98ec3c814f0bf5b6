// Live Editor copies: what makes a folder a copy, the copies found on the machine that belong
// to no known pack, and which copy goes with a pack, by the setting le_choice and by whether
// the copy's version supports the installed game (as Live Editor's version_info.json says),
// with the reason shown to the user. Reading a folder keeps no state and never fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vnk/core/edition.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

// Where a copy came from; ranked pack < external < custom.
enum class LeSource { Pack = 0, External = 1, Custom = 2 };

struct LiveEditorFiles {
  fs::path launcher;
  fs::path dll;
  std::optional<fs::path> changelog;
  friend bool operator==(const LiveEditorFiles&, const LiveEditorFiles&) = default;
};

struct LiveEditorHit {
  fs::path dir;                        // display form (the path's core::plain_dir_text)
  std::optional<std::string> version;  // normalised, e.g. "26.2.1"
  std::optional<core::GameEdition> game;     // none: unknown
  LeSource source = LeSource::External;
  friend bool operator==(const LiveEditorHit&, const LiveEditorHit&) = default;
};

// The folder's Launcher.exe and FCLiveEditor.DLL (and changelog.txt when present) as regular
// files (links followed); none when either is missing or the folder cannot be listed.
std::optional<LiveEditorFiles> find_live_editor_files(const fs::path& dir);
// The folder's first regular file named Launcher.exe (ASCII case ignored).
std::optional<fs::path> launcher_in_dir(const fs::path& dir);

// ---- The search: the registry traces that Windows and Live Editor's installer leave, then a
// breadth-first folder search of the user's folders and the fixed drives that stops 2 seconds
// after the run started.

struct ScanStats {
  std::uint64_t duration_ms = 0;
  std::uint64_t registry_hits = 0;
  std::uint64_t scan_hits = 0;
  bool timed_out = false;
  friend bool operator==(const ScanStats&, const ScanStats&) = default;
};

struct LiveEditorSearch {
  std::vector<LiveEditorHit> hits;  // by version, then source, higher first; then by folder
  ScanStats stats;
};

// One whole run over the machine: registry traces, then the user folders (depth 3) and the
// fixed drives (depth 2) until the deadline. Never fails.
LiveEditorSearch discover_live_editors(const std::vector<PackInfo>& packs, const platform::Machine& machine);

// ---- The choice.

struct LiveEditorCandidate {
  fs::path dir;
  std::optional<std::string> version;
  core::GameEdition game = core::GameEdition::Fc27;
  bool chosen = false;
  LeSource source = LeSource::External;
  std::optional<bool> supports_game;  // none: unknown
  friend bool operator==(const LiveEditorCandidate&, const LiveEditorCandidate&) = default;
};

struct LiveEditorChoice {
  fs::path dir;
  std::string reason;
  std::optional<std::string> version;
  std::optional<std::string> game_tu;
  LeSource source = LeSource::External;
  std::optional<bool> supports_game;
  friend bool operator==(const LiveEditorChoice&, const LiveEditorChoice&) = default;
};

struct LiveEditorSelection {
  std::vector<LiveEditorCandidate> candidates;
  std::optional<LiveEditorChoice> choice;
  std::size_t count = 0;  // usable copies; the user's folder of the other edition not counted
};

// What the choice reads besides the machine: the pack (none: no pack), the search's hits in
// their order, and the two settings as they stand.
struct LiveEditorChoiceInput {
  std::optional<PackInfo> pack;
  std::vector<LiveEditorHit> hits;
  std::string le_choice = "auto";
  std::optional<std::string> le_custom_dir;
};

// Never fails: what cannot be read leaves support unknown, and no usable copy gives no choice.
LiveEditorSelection choose_live_editor(const LiveEditorChoiceInput& input, const platform::Machine& machine);

// "Data Dir" of the edition's Live Editor key, else "<system drive>\FC 2x Live Editor"; not
// checked for existence.
fs::path live_editor_data_dir(core::GameEdition edition, const platform::Machine& machine);

// {dir, game_tu, reason, source, supports_game, version}; dir as lossy text.
core::Json live_editor_choice_json(const LiveEditorChoice& choice);
// {chosen, dir, game, source, supports_game, version}; null when the folder is not Unicode text.
core::Json live_editor_candidate_json(const LiveEditorCandidate& candidate);

}  // namespace vnk::launch
