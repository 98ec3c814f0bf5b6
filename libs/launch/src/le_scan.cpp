/*
 * Finds Live Editor copies outside the known packs and returns them with search statistics.
 * Folders named by registry traces and installer keys are tested first; then the user folders and,
 * if time is left, the fixed drives are walked breadth first. The passes share `seen`, so a folder
 * reached in several ways is reported once, and the two walks also share `visited`. One deadline
 * covers the whole run; when it cuts a walk short, the hits gathered so far are still sorted and
 * returned.
 */
#include "le_scan.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>

#include "env_queries.hpp"
#include "le_folder.hpp"
#include "pack_files.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/detect.hpp"

namespace vnk::launch {
namespace {

// Counted from before the registry reads, so slow reads leave less time for the walks.
constexpr std::chrono::seconds kLiveEditorSearchBudget{2};
constexpr int kUserFolderDepth = 3;
// The deepest level still listed: with 2, D:\a\b is looked into but D:\a\b\c is not.
constexpr int kDriveDepth = 2;

std::string_view strip_quotes_and_trim(std::string_view text) {
  text = core::trim(text);
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return core::trim(text);
}

// The size must be strictly greater, so a text that is nothing but the suffix stays whole.
std::string_view cut_suffix(std::string_view text, std::string_view suffix) {
  if (text.size() > suffix.size() && core::ascii_iends_with(text, suffix)) text.remove_suffix(suffix.size());
  return text;
}

using core::is_dir;

struct QueuedFolder {
  fs::path path;
  int depth = 0;
};

// The shared state of one discovery run's folder passes.
struct SearchContext {
  const platform::Clock& clock;
  std::chrono::steady_clock::time_point deadline;
  const std::set<std::string>& pack_le_keys;
  const std::set<std::string>& game_keys;
  std::set<std::string> visited;
  // Owned by the caller and filled by the registry pass too; a folder whose key is in here is not
  // reported again.
  std::set<std::string>& seen;
  std::vector<LiveEditorHit>& hits;
  std::uint64_t scan_hits = 0;
  bool timed_out = false;

  bool deadline_passed() const { return clock.steady_now() >= deadline; }
};

// The registry keys whose value names are programs the user has run, in reading order.
const std::vector<std::string_view>& live_editor_trace_keys() {
  static const std::vector<std::string_view> keys = {
      "HKCU\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache",
      "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store",
      "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
  };
  return keys;
}

// Live Editor's installer keys holding "Install Dir", FC 27 first.
const std::vector<std::string_view>& live_editor_install_keys() {
  static const std::vector<std::string_view> keys = {
      "HKLM\\SOFTWARE\\Live Editor\\FC 27",
      "HKLM\\SOFTWARE\\Live Editor\\FC 26",
  };
  return keys;
}

}  // namespace

// Quotes are stripped both before and after the suffix is cut, because the closing quote may stand
// before the suffix: "C:\LE\Launcher.exe".FriendlyAppName first loses its opening quote, then the
// suffix, then the quote after .exe, and gives C:\LE.
std::optional<fs::path> trace_folder(std::string_view value_name) {
  constexpr std::string_view kFriendly = ".FriendlyAppName";
  constexpr std::string_view kCompany = ".ApplicationCompany";
  std::string_view text = strip_quotes_and_trim(value_name);
  std::string_view cut = cut_suffix(text, kFriendly);
  if (cut.size() == text.size()) cut = cut_suffix(text, kCompany);
  text = strip_quotes_and_trim(cut);

  const auto sep = text.find_last_of("\\/");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  const std::string_view program = text.substr(sep + 1);
  if (program.size() != kLauncherExe.size() || !core::ascii_iequals(program, kLauncherExe)) return std::nullopt;
  std::string folder(text.substr(0, sep));
  // For D:\Launcher.exe the text left is "D:", which Windows reads as the current folder of that
  // drive; the added backslash makes it the root.
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return trimmed_or_none(folder);
}

std::set<std::string> pack_live_editor_keys(const std::vector<PackInfo>& packs) {
  std::set<std::string> keys;
  for (const PackInfo& p : packs) {
    keys.insert(folder_key(p.le_dir));
    keys.insert(folder_key(core::join_relative(p.root, "Main\\le")));
    keys.insert(folder_key(core::join_relative(p.root, "le")));
  }
  return keys;
}

// The key lookup comes first; the folder's shape is examined only when it fails, which catches the
// copy inside a pack that is not in `packs`.
bool is_pack_live_editor(const fs::path& dir, const std::set<std::string>& pack_le_keys) {
  if (pack_le_keys.contains(folder_key(dir))) return true;
  const fs::path plain = plain_dir_path(dir);
  // A name without exact text becomes empty and so fails the size test below.
  const std::string name = core::exact_path_text(plain.filename()).value_or("");
  if (name.size() != 2 || !core::ascii_iequals(name, "le")) return false;
  const fs::path parent = plain.parent_path();
  // A root is its own parent, so there is no folder beside it to look for.
  if (parent.empty() || parent == plain) return false;
  auto mm = find_entry_ignoring_case(parent, "mm");
  if (!mm) return false;
  auto exe = find_entry_ignoring_case(*mm, kModManagerExe);
  std::error_code ec;
  return exe && fs::is_regular_file(*exe, ec);
}

namespace {

// The path itself (not followed) is a symbolic link or junction.
bool is_link_or_junction(const fs::path& path) { return core::is_link(plain_dir_path(path)); }

}  // namespace

// Expects the name already in lower case. The "program files" prefix also covers "program files
// (x86)", while "programdata" needs its own entry.
bool is_never_searched(std::string_view lower_name, bool under_drive_root) {
  if (lower_name == "node_modules" || lower_name == ".git" || lower_name == "keys") return true;
  if (!under_drive_root) return false;
  return lower_name == "$recycle.bin" || lower_name == "system volume information" || lower_name == "programdata" ||
         lower_name == "windows" || lower_name.starts_with("program files");
}

namespace {

// Breadth first below each root, at most `max_depth` levels; the folders never searched are
// skipped (the drive-root list only directly under a root in drive mode).
void search_live_editors(const std::vector<fs::path>& roots, int max_depth, bool drive_mode, SearchContext& ctx) {
  std::deque<QueuedFolder> queue;
  for (const fs::path& root : roots) {
    // A root that is itself a link is accepted in drive mode only; below the roots, links are
    // skipped in both modes.
    if (is_dir(root) && (drive_mode || !is_link_or_junction(root))) queue.push_back({root, 0});
  }
  while (!queue.empty()) {
    QueuedFolder folder = std::move(queue.front());
    queue.pop_front();
    if (ctx.deadline_passed()) {
      ctx.timed_out = true;
      return;
    }
    const std::string key = folder_key(folder.path);
    // The key is recorded before the folder is opened, so overlapping roots, or a user folder met
    // again from its drive, are listed once. Game folders are tested here as well because a root
    // may be one.
    if (!ctx.visited.insert(key).second || ctx.game_keys.contains(key)) continue;
    std::error_code ec;
    fs::directory_iterator it(folder.path, ec);
    if (ec) continue;

    LiveEditorFileMatcher matcher;
    std::vector<fs::path> subfolders;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      if (ctx.deadline_passed()) {
        ctx.timed_out = true;
        break;
      }
      const fs::path path = it->path();
      const auto exact = core::exact_path_text(path.filename());
      if (!exact) continue;
      const std::string& name = *exact;
      std::error_code type_ec;
      const auto st = it->symlink_status(type_ec);
      if (type_ec) continue;
      // The status is that of the entry itself, not of its target, so links are dropped here and
      // the walk cannot leave the tree or run in a circle.
      if (fs::is_symlink(st) || core::is_link(path)) continue;
      if (!fs::is_directory(st)) {
        // Links and directories are already ruled out, so the matcher needs no further look at the
        // disk.
        matcher.offer(name, path, [] { return true; });
        continue;
      }
      // Only the descent stops here; files of a folder at the deepest level have still been
      // offered to the matcher.
      if (folder.depth >= max_depth) continue;
      if (is_never_searched(core::ascii_lower(name), drive_mode && folder.depth == 0)) continue;
      if (ctx.game_keys.contains(folder_key(path))) continue;
      subfolders.push_back(path);
    }

    // Tested before the timeout, so a copy whose launcher and library were both listed before time
    // ran out is kept. A folder holding both files is not searched further down, even when it is a
    // pack's copy or already reported.
    if (auto files = matcher.files()) {
      if (ctx.seen.insert(key).second && !is_pack_live_editor(folder.path, ctx.pack_le_keys)) {
        auto version = read_live_editor_version(*files);
        auto game = edition_of_le_version(version);
        ctx.hits.push_back(LiveEditorHit{plain_dir_path(folder.path), std::move(version), game, LeSource::External});
        ++ctx.scan_hits;
      }
      continue;
    }
    if (ctx.timed_out) return;
    // Directory listings come in no fixed order; sorting keeps the visiting order the same between
    // runs, which decides what is reached before the deadline.
    std::sort(subfolders.begin(), subfolders.end());
    for (fs::path& sub : subfolders) queue.push_back({std::move(sub), folder.depth + 1});
  }
}

// Version (higher first), then source (higher first), then folder (path order); stable.
void order_live_editor_hits(std::vector<LiveEditorHit>& hits) {
  // A hit without a version compares below every version and so ends up last; 26.1.2 comes before
  // 26.1, whose missing number counts as 0.
  std::stable_sort(hits.begin(), hits.end(), [](const LiveEditorHit& a, const LiveEditorHit& b) {
    if (auto c = compare_versions(a.version, b.version); c != 0) return c > 0;
    if (a.source != b.source) return a.source > b.source;
    return a.dir < b.dir;
  });
}

}  // namespace

LiveEditorSearch discover_live_editors(const std::vector<PackInfo>& packs, const platform::Machine& machine) {
  const auto start = machine.clock.steady_now();
  const auto deadline = start + kLiveEditorSearchBudget;
  const std::set<std::string> pack_le_keys = pack_live_editor_keys(packs);
  LiveEditorSearch out;
  std::set<std::string> seen;

  std::vector<fs::path> traces;
  for (std::string_view key : live_editor_trace_keys()) {
    for (const std::string& name : registry_value_names(machine.registry, key)) {
      if (auto folder = trace_folder(name)) traces.push_back(std::move(*folder));
    }
  }
  for (std::string_view key : live_editor_install_keys()) {
    if (auto value = reg_query_value(machine.registry, key, "Install Dir")) {
      if (auto folder = trimmed_or_none(*value)) traces.push_back(std::move(*folder));
    }
  }
  for (const fs::path& trace : traces) {
    // Traces can outlive the program they name, so the folder must still exist.
    if (!is_dir(trace) || is_link_or_junction(trace)) continue;
    // Several traces may name one folder. The key is recorded even if the folder turns out to be
    // no copy, and the walk then does not report it either.
    if (!seen.insert(folder_key(trace)).second) continue;
    if (is_pack_live_editor(trace, pack_le_keys)) continue;
    if (auto hit = make_live_editor_hit(trace, LeSource::External)) {
      out.hits.push_back(std::move(*hit));
      ++out.stats.registry_hits;
    }
  }

  std::set<std::string> game_keys;
  // Both editions' game folders are collected so that the walks spend none of their time inside
  // them.
  for (core::GameEdition e : {core::GameEdition::Fc27, core::GameEdition::Fc26}) {
    if (auto game = find_game_dir(e, machine.registry)) game_keys.insert(folder_key(game->dir));
  }

  // `seen` and `out.hits` are passed by reference: the walks append straight to the result and
  // must finish before it is sorted.
  SearchContext ctx{machine.clock, deadline, pack_le_keys, game_keys, {}, seen, out.hits};
  if (ctx.deadline_passed()) {
    ctx.timed_out = true;
  } else {
    search_live_editors(user_folders(machine.registry, machine.environment), kUserFolderDepth, false, ctx);
    // The drives come second and are skipped once time is up; that case also counts as a timeout,
    // even if the first walk ended normally.
    if (!ctx.timed_out && !ctx.deadline_passed()) {
      search_live_editors(fixed_drive_roots(machine.drives), kDriveDepth, true, ctx);
    } else if (ctx.deadline_passed()) {
      ctx.timed_out = true;
    }
  }
  out.stats.scan_hits = ctx.scan_hits;
  out.stats.timed_out = ctx.timed_out;

  order_live_editor_hits(out.hits);
  const auto elapsed = machine.clock.steady_now() - start;
  // A negative difference is raised to 0 before the cast, which would otherwise turn it into a
  // huge unsigned number.
  out.stats.duration_ms =
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  return out;
}

}  // namespace vnk::launch
