/*
 * Finds the root of a mod pack from any path at or near it and gathers what is known about it into
 * a PackInfo. open_pack normalises the path, climbs to the root, then fills in folders, name, pack
 * code, edition and file lists, where later fields build on earlier ones. Names inside the pack
 * are matched without regard to ASCII case, so a pack also opens on a case-sensitive file system.
 * Apart from a missing pack or an unknown working folder, problems are not errors: unreadable or
 * malformed files leave a field empty or pass the decision to the next source.
 */
#include "vnk/launch/pack.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "pack_files.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::launch {
namespace {

using core::is_file;

// Byte-wise, case-sensitive substring test.
bool text_contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool is_device_name(std::string_view id) {
  // Everything from the first dot on is ignored, then trailing spaces: "aux .txt" becomes "aux"
  // and matches. "COM0" and "COM10" do not match, as the digit must be 1 to 9 and the length
  // exactly four.
  std::string_view stem = id.substr(0, id.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  const std::string upper = core::ascii_upper(stem);
  for (std::string_view d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == d) return true;
  }
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// A pack code usable as one path component: no separator, no ":", no NUL, not "." or "..",
// not a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool is_plain_pack_id(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  // The length 4 is given because the set contains a NUL; without it the view would end there and
  // NUL would not be searched for.
  if (id.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  return !is_device_name(id);
}

std::optional<fs::path> parent_of(const fs::path& p) {
  fs::path parent = p.parent_path();
  // A root is its own parent and a single relative name has an empty one. Both give none, which
  // ends the climb.
  if (parent.empty() || parent == p) return std::nullopt;
  return parent;
}

// Each name of the chain below `base`, matched as find_entry_ignoring_case matches it.
std::optional<fs::path> resolve(fs::path base, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    auto e = find_entry_ignoring_case(base, n);
    if (!e) return std::nullopt;
    base = std::move(*e);
  }
  return base;
}

bool holds_nested_pack(const fs::path& dir) {
  auto exe = resolve(dir, {"Main", "mm", kModManagerExe});
  return exe && is_file(*exe);
}

bool holds_flat_pack(const fs::path& dir) {
  auto exe = resolve(dir, {"mm", kModManagerExe});
  return exe && is_file(*exe);
}

// Drive or root prefix, then the normal components; "." dropped, ".." removes the last kept
// component (never the root); trailing separators vanish.
fs::path lexically_normalised(const fs::path& absolute) {
  std::vector<fs::path> kept;
  for (const fs::path& c : absolute.relative_path()) {
    // A trailing separator shows up as an empty last component. For example "/a/./b/../c/" keeps a
    // and c and gives "/a/c", while "/../a" gives "/a". This works on the text alone, so ".."
    // after a symbolic link removes the link's name and does not go to the parent of its target.
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(c);
  }
  fs::path out = absolute.root_path();
  for (const fs::path& c : kept) out /= c;
  return out;
}

// In a nested pack main_dir is the Main folder below root; in a flat pack both are the same
// folder.
struct FoundRoot {
  fs::path root;
  fs::path main_dir;
};

// The start folder and at most three ancestors, nearest first.
std::optional<FoundRoot> climb_to_root(const fs::path& start) {
  std::optional<fs::path> candidate = start;
  // Levels 0 to 3 are the start and three ancestors. From "/p/X/Main/mm" in a nested pack, level 0
  // matches nothing, level 1 "/p/X/Main" looks like a flat pack, and level 2 "/p/X" is returned as
  // the root.
  for (int level = 0; level <= 3 && candidate;) {
    if (holds_nested_pack(*candidate)) return FoundRoot{*candidate, *resolve(*candidate, {"Main"})};
    if (holds_flat_pack(*candidate)) {
      const std::string last = core::exact_path_text(candidate->filename()).value_or("");
      auto parent = parent_of(*candidate);
      // A folder called Main that looks flat is usually the inside of a nested pack, so the parent
      // is preferred when it confirms this. At level 3 the parent would lie beyond the limit, and
      // Main itself becomes the root.
      if (core::is_valid_utf8(last) && last.size() == 4 && core::ascii_iequals(last, "Main") && level != 3 &&
          parent && holds_nested_pack(*parent)) {
        candidate = parent;
        ++level;
        continue;
      }
      return FoundRoot{*candidate, *candidate};
    }
    candidate = parent_of(*candidate);
    ++level;
  }
  return std::nullopt;
}

std::string pack_name(const fs::path& root) {
  std::string name = core::path_text(root.filename());
  // A file system root has no file name, so its whole path stands in as the name.
  return name.empty() ? core::path_text(root) : name;
}

std::optional<std::string> title_update_mark(std::string_view name) {
  // The last "#" counts: "Pack #1 #TU 5" gives "TU 5". Nothing but blanks after it gives none.
  auto hash = name.rfind('#');
  if (hash == std::string_view::npos) return std::nullopt;
  std::string_view mark = core::trim(name.substr(hash + 1));
  if (mark.empty()) return std::nullopt;
  return std::string(mark);
}

std::optional<std::string> read_pack_id(const fs::path& mm_dir) {
  auto bytes = core::read_file(mm_dir / "ma_goi.txt");
  if (!bytes || !core::is_valid_utf8(*bytes)) return std::nullopt;
  for (std::string_view line : core::split(strip_byte_order_marks(*bytes), '\n')) {
    std::string_view id = core::trim(line);
    if (id.empty()) continue;
    // The first non-blank line decides. If it is unusable the result is none, and later lines are
    // not tried.
    if (!is_plain_pack_id(id)) return std::nullopt;
    return std::string(id);
  }
  return std::nullopt;
}

// Files directly in `dir` whose UTF-8 name passes `keep`, sorted by path.
template <typename Keep>
std::vector<fs::path> list_files(const fs::path& dir, Keep keep) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A folder that can't be opened gives an empty list, and an error during the walk keeps the
  // files found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || type_ec) continue;
    const auto name = core::exact_path_text(it->path().filename());
    if (name && keep(*name)) out.push_back(it->path());
  }
  // Directory order is unspecified, so sorting makes the result repeatable.
  std::stable_sort(out.begin(), out.end());
  return out;
}

// The edition named by a lower-cased text that mentions exactly one of the two.
std::optional<core::GameEdition> edition_mentioned(std::string_view lower) {
  const bool fc26 = text_contains(lower, "fc26") || text_contains(lower, "fc 26");
  const bool fc27 = text_contains(lower, "fc27") || text_contains(lower, "fc 27");
  if (fc26 && !fc27) return core::GameEdition::Fc26;
  if (fc27 && !fc26) return core::GameEdition::Fc27;
  return std::nullopt;
}

std::size_t profile_count(const core::Json& doc, std::string_view edition) {
  if (!doc.is_object()) return 0;
  auto profiles = doc.find("Profiles");
  if (profiles == doc.end() || !profiles->is_object()) return 0;
  auto list = profiles->find(std::string(edition));
  if (list == profiles->end() || !list->is_array()) return 0;
  return count_applied_mods(*list);
}

std::optional<core::GameEdition> edition_from_profile(const core::Json& doc) {
  const std::size_t fc26 = profile_count(doc, "FC26");
  const std::size_t fc27 = profile_count(doc, "FC27");
  // Mods applied under exactly one edition settle it. With 3 and 0 the answer is Fc26; with 3 and
  // 2, or 0 and 0, the configured game executable is looked at instead.
  if ((fc26 > 0) != (fc27 > 0)) return fc26 > 0 ? core::GameEdition::Fc26 : core::GameEdition::Fc27;
  if (!doc.is_object()) return std::nullopt;
  auto games = doc.find("GamesConfig");
  if (games == doc.end() || !games->is_object()) return std::nullopt;
  auto exe = games->find("DefaultGameExecutablePath");
  if (exe == games->end() || !exe->is_string()) return std::nullopt;
  const std::string lower = core::ascii_lower(exe->get<std::string>());
  if (text_contains(lower, "fc26.exe")) return core::GameEdition::Fc26;
  if (text_contains(lower, "fc27.exe")) return core::GameEdition::Fc27;
  return std::nullopt;
}

// Sources are tried in turn and the first clear answer wins: configuration files, profiles, batch
// files in the root, then the pack's name. Reordering them can change the edition of an existing
// pack.
core::GameEdition decide_edition(const fs::path& root, const fs::path& mm_dir, const std::string& name) {
  const bool cfg26 = is_file(mm_dir / "FIFA Mod Manager FC26.json");
  const bool cfg27 = is_file(mm_dir / "FIFA Mod Manager FC27.json");
  // When both files exist, or neither does, they say nothing and the next source is asked.
  if (cfg26 != cfg27) return cfg26 ? core::GameEdition::Fc26 : core::GameEdition::Fc27;

  for (const char* profile : {"FIFA Mod Manager.json", "profile_goc_cua_bo.json"}) {
    auto doc = read_json_file(mm_dir / core::path_from_utf8(profile));
    if (!doc) continue;
    if (auto e = edition_from_profile(*doc)) return *e;
  }

  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = core::path_text(it->path().extension());
    if (!core::ascii_iequals(ext, ".bat")) continue;
    auto text = core::read_file(it->path());
    if (!text || !core::is_valid_utf8(*text)) continue;
    // A batch file naming both editions is passed over. If two files each name a different one,
    // the result depends on directory order.
    if (auto e = edition_mentioned(core::ascii_lower(*text))) return *e;
  }

  return edition_mentioned(core::ascii_lower(name)).value_or(core::GameEdition::Fc27);
}

}  // namespace

std::optional<fs::path> find_entry_ignoring_case(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  fs::path exact = dir / core::path_from_utf8(name);
  // The exact spelling goes first, so it wins over entries that differ only in case. The link
  // itself is tested, so a dangling link counts as found.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (core::ascii_iequals(core::path_text(it->path().filename()), name)) return it->path();
  }
  return std::nullopt;
}

std::expected<PackInfo, LaunchError> open_pack(const fs::path& path) {
  fs::path absolute = path;
  if (!absolute.is_absolute()) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return std::unexpected(LaunchError::io(texts::kNoWorkingFolder, core::os_error_text(ec)));
    absolute = cwd / path;
  }
  const fs::path normal = lexically_normalised(absolute);

  std::error_code ec;
  const fs::file_status st = fs::status(normal, ec);
  if (ec || !fs::exists(st)) return std::unexpected(LaunchError::pack_not_found(normal));
  // When the path is a file, the search begins in the folder that holds it.
  const fs::path start = fs::is_directory(st) ? normal : parent_of(normal).value_or(normal);

  auto found = climb_to_root(start);
  if (!found) return std::unexpected(LaunchError::pack_not_found(start));

  PackInfo p;
  p.root = std::move(found->root);
  p.main_dir = std::move(found->main_dir);
  // The fallback keeps the plain spelling, so both folder paths are set even when a folder does
  // not exist.
  p.mm_dir = resolve(p.main_dir, {"mm"}).value_or(p.main_dir / "mm");
  p.le_dir = resolve(p.main_dir, {"le"}).value_or(p.main_dir / "le");
  auto launcher = resolve(p.le_dir, {"Launcher.exe"});
  p.has_live_editor = launcher && is_file(*launcher);
  p.name = pack_name(p.root);
  // The name must be set before this line and before the edition is decided, and the pack code
  // before the mods are listed.
  p.game_tu = title_update_mark(p.name);
  p.pack_id = read_pack_id(p.mm_dir);
  p.game = decide_edition(p.root, p.mm_dir, p.name);
  p.squads = list_files(p.mm_dir, [](const std::string& n) {
    return n.size() >= 6 && core::ascii_lower(n).starts_with("squads");
  });
  // The code becomes a folder name here. read_pack_id has refused separators and "..", so it adds
  // a single component below mod_cua_bo.
  if (p.pack_id) p.mods = list_files(p.mm_dir / "mod_cua_bo" / core::path_from_utf8(*p.pack_id), is_mod_file_name);
  return p;
}

bool is_bundled(const PackInfo& pack) { return pack.pack_id.has_value() && !pack.mods.empty(); }

core::Json pack_json(const PackInfo& pack) {
  auto nullable = [](const std::optional<std::string>& s) { return s ? core::Json(*s) : core::Json(nullptr); };
  core::Json mods = core::Json::array();
  for (const fs::path& m : pack.mods) {
    std::error_code ec;
    auto size = fs::file_size(m, ec);
    // A size that can't be read is given as 0, and the mod stays in the list.
    mods.push_back({{"name", core::path_text(m.filename())}, {"size", ec ? 0 : size}});
  }
  core::Json squads = core::Json::array();
  for (const fs::path& s : pack.squads) squads.push_back(core::path_text(s.filename()));
  return core::Json{
      {"bundled", is_bundled(pack)},
      {"game", core::edition_code(pack.game)},
      {"game_tu", nullable(pack.game_tu)},
      {"has_live_editor", pack.has_live_editor},
      {"mods", std::move(mods)},
      {"name", pack.name},
      {"pack_id", nullable(pack.pack_id)},
      {"root", core::path_text(pack.root)},
      {"squads", std::move(squads)},
  };
}

std::optional<core::Json> read_json_file(const fs::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes || !core::is_valid_utf8(*bytes)) return std::nullopt;
  auto doc = core::parse_json_strict(strip_byte_order_marks(*bytes));
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

// Repeated marks are all removed. The result points into the caller's text, which must live as
// long as the view is used.
std::string_view strip_byte_order_marks(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

std::size_t count_applied_mods(const core::Json& profiles) {
  std::size_t n = 0;
  if (!profiles.is_array()) return 0;
  for (const core::Json& profile : profiles) {
    if (!profile.is_object()) continue;
    auto applied = profile.find("AppliedMods");
    if (applied == profile.end() || !applied->is_array()) continue;
    for (const core::Json& m : *applied) {
      if (!m.is_object()) continue;
      auto sep = m.find("IsSeparator");
      // Only a boolean true marks a separator; a missing or non-boolean IsSeparator leaves the
      // entry to be counted by its path. A separator, an entry with an empty path and one with a
      // real path together count 1.
      if (sep != m.end() && sep->is_boolean() && sep->get<bool>()) continue;
      auto file = m.find("ModFilePath");
      if (file != m.end() && file->is_string() && !file->get_ref<const std::string&>().empty()) ++n;
    }
  }
  return n;
}

bool is_mod_file_name(std::string_view name) {
  const std::string lower = core::ascii_lower(name);
  if (lower.ends_with(".fifamod")) return true;
  constexpr std::string_view kMark = ".fifamod.";
  auto at = lower.rfind(kMark);
  if (at == std::string::npos) return false;
  // What follows the last mark must be digits only: "a.fifamod.12" passes, "a.fifamod." and
  // "a.fifamod.1b" do not.
  std::string_view tail = std::string_view(lower).substr(at + kMark.size());
  return !tail.empty() && std::all_of(tail.begin(), tail.end(), core::is_ascii_digit);
}

}  // namespace vnk::launch
