/*
 * Chooses which Live Editor folder to use and explains the choice with a reason text.
 * choose_live_editor gathers folders from the pack, the user's custom setting and the earlier
 * search hits, removes duplicates, and sets aside those for another edition than the pack's. The
 * rest are rated against the installed game's version with the compatibility table from the Live
 * Editor data folder. pick_live_editor then applies the mode, and the list is sorted only
 * afterwards, because the pick is an index into the unsorted list. Two small functions turn the
 * results into JSON.
 */
#include "le_choice.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "env_queries.hpp"
#include "le_folder.hpp"
#include "pack_files.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/compat.hpp"
#include "vnk/launch/detect.hpp"

namespace vnk::launch {
namespace {

enum class LeChoiceMode { Auto, Pack, External };

// "external" and "pack" (trimmed, ASCII case ignored); anything else auto.
LeChoiceMode le_choice_mode(std::string_view setting) {
  const std::string mode = core::ascii_lower(core::trim(setting));
  if (mode == "external") return LeChoiceMode::External;
  if (mode == "pack") return LeChoiceMode::Pack;
  return LeChoiceMode::Auto;
}

std::string live_editor_key(core::GameEdition edition) {
  return fmt::format("HKLM\\SOFTWARE\\Live Editor\\FC {}", core::edition_number(edition));
}

std::optional<fs::path> registry_data_dir(core::GameEdition edition, const platform::Machine& machine) {
  auto value = reg_query_value(machine.registry, live_editor_key(edition), "Data Dir");
  if (!value) return std::nullopt;
  return trimmed_or_none(*value);
}

fs::path default_data_dir(core::GameEdition edition, const platform::Machine& machine) {
  // The drive text goes through drive_root_folder so that the machine's own folder for that drive
  // is used; the plain text is only the fallback.
  const fs::path drive = drive_root_folder(machine.drives, core::path_text(system_drive_root(machine.environment)));
  return core::join_relative(drive, fmt::format("FC {} Live Editor", core::edition_number(edition)));
}

// A missing, unreadable or malformed file gives the same empty answer, which lets
// read_le_version_info move on to the default folder.
std::optional<core::Json> read_version_info_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  auto bytes = core::read_file(file);
  if (!bytes) return std::nullopt;
  const std::string text = core::utf8_lossy(*bytes);
  auto doc = core::parse_json_strict(strip_byte_order_marks(text));
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

// Returns null when the value is not an object or lacks the name. The pointer leads into the
// document passed in and is valid only as long as that lives.
const core::Json* member(const core::Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(name));
  return it == object.end() ? nullptr : &*it;
}

// Two missing versions count as the same.
bool same_version_text(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

// Kept entries ranked for best_live_editor: >0 when `a` ranks strictly above `b`.
std::strong_ordering rank(const LiveEditorCandidate& a, const LiveEditorCandidate& b) {
  // Unknown support ranks the same as known lack of support; only a definite yes moves an entry
  // up.
  const bool sa = a.supports_game == true, sb = b.supports_game == true;
  if (sa != sb) return sa <=> sb;
  if (auto c = compare_versions(a.version, b.version); c != 0) return c;
  // Compares the enumerators themselves, so the order in which LeSource declares them is part of
  // the ranking.
  if (a.source != b.source) return a.source <=> b.source;
  // The operands are swapped on purpose: the path that sorts first ranks higher, which makes the
  // result independent of search order.
  return b.dir <=> a.dir;
}

std::string_view external_mode_reason(LeSource s) {
  switch (s) {
    case LeSource::Pack:
      return le_reason::kPackFallback;
    case LeSource::External:
      return le_reason::kExternalNewest;
    case LeSource::Custom:
      break;
  }
  return le_reason::kExternalCustom;
}

// Explains a choice already made and does not influence it. The index must be valid for the list,
// so the list cannot be empty.
std::string_view auto_mode_reason(const std::vector<LiveEditorCandidate>& kept, std::size_t chosen) {
  const LiveEditorCandidate& c = kept[chosen];
  const std::optional<bool> s = c.supports_game;
  if (kept.size() == 1) {
    if (!s) return le_reason::kOnlyOne;
    return *s ? le_reason::kOnlySupported : le_reason::kOnlyUnsupported;
  }
  const bool custom = c.source == LeSource::Custom;
  // From here support is either a known no or unknown; the value of s tells the two apart for a
  // custom folder.
  if (s != true) {
    if (custom) return s ? le_reason::kCustomUnsupported : le_reason::kCustomUnknown;
    return c.version ? le_reason::kHighestUnknown : le_reason::kFound;
  }
  // Looks for a pack entry with the same version and support as the chosen one. Searching only the
  // entries before it is enough, because choose_live_editor adds the pack's folder first.
  const bool twin = std::any_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(chosen), [&](const LiveEditorCandidate& e) {
    return e.source == LeSource::Pack && e.supports_game == s && same_version_text(e.version, c.version);
  });
  if (custom) return twin ? le_reason::kSupportedCustomTwin : le_reason::kCustomSupported;
  if (c.source == LeSource::External && twin) return le_reason::kSupportedExternalTwin;
  return le_reason::kSupportedNewest;
}

// The index refers to the list given to pick_live_editor and loses its meaning once that list is
// reordered.
struct Pick {
  std::size_t index;
  std::string_view reason;
};

// The mode restricts the candidates only when there is a pack. Without one, the best-ranked entry
// is taken in every mode, and the mode affects just the reason.
std::optional<Pick> pick_live_editor(const std::vector<LiveEditorCandidate>& kept, LeChoiceMode mode, bool with_pack) {
  auto first_of = [&](LeSource s) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i].source == s) return i;
    return std::nullopt;
  };
  if (with_pack && mode == LeChoiceMode::Pack) {
    if (auto i = first_of(LeSource::Pack)) return Pick{*i, le_reason::kPackAlways};
    // There is no fallback here: if the pack has no usable Live Editor, nothing is chosen, even
    // when other folders were kept.
    return std::nullopt;
  }
  if (with_pack && mode == LeChoiceMode::External) {
    // A custom folder wins over external ones whatever their versions are.
    if (auto i = first_of(LeSource::Custom)) return Pick{*i, le_reason::kExternalCustom};
    std::optional<std::size_t> newest;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (kept[i].source != LeSource::External) continue;
      if (!newest) {
        newest = i;
        continue;
      }
      const auto c = compare_versions(kept[i].version, kept[*newest].version);
      // A higher version wins, and on a tie the path that sorts first: 26.1.10 replaces 26.1.9,
      // while two folders with 26.1.9 are decided by name.
      if (c > 0 || (c == 0 && kept[i].dir < kept[*newest].dir)) newest = i;
    }
    if (newest) return Pick{*newest, le_reason::kExternalNewest};
    if (auto i = first_of(LeSource::Pack)) return Pick{*i, le_reason::kPackFallback};
    return std::nullopt;
  }
  auto best = best_live_editor(kept);
  if (!best) return std::nullopt;
  switch (mode) {
    case LeChoiceMode::Pack:
      return Pick{*best, le_reason::kPackAlways};
    case LeChoiceMode::External:
      return Pick{*best, external_mode_reason(kept[*best].source)};
    case LeChoiceMode::Auto:
      break;
  }
  return Pick{*best, auto_mode_reason(kept, *best)};
}

// Apart from putting the chosen entry first, this repeats the criteria of rank, best first. A
// change to one has to be made in the other, or the list will disagree with the choice.
void order_candidates(std::vector<LiveEditorCandidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const LiveEditorCandidate& a, const LiveEditorCandidate& b) {
    if (a.chosen != b.chosen) return a.chosen;
    const bool sa = a.supports_game == true, sb = b.supports_game == true;
    if (sa != sb) return sa;
    if (auto c = compare_versions(a.version, b.version); c != 0) return c > 0;
    if (a.source != b.source) return a.source > b.source;
    return a.dir < b.dir;
  });
}

core::Json optional_text(const std::optional<std::string>& v) { return v ? core::Json(*v) : core::Json(nullptr); }
core::Json optional_bool(const std::optional<bool>& v) { return v ? core::Json(*v) : core::Json(nullptr); }

}  // namespace

fs::path live_editor_data_dir(core::GameEdition edition, const platform::Machine& machine) {
  // The registry's folder is returned without checking that it exists.
  if (auto dir = registry_data_dir(edition, machine)) return *dir;
  return default_data_dir(edition, machine);
}

std::optional<core::Json> read_le_version_info(core::GameEdition edition, const platform::Machine& machine) {
  if (auto dir = registry_data_dir(edition, machine)) {
    // A registry folder without a readable file does not end the search; the default folder is
    // tried next.
    if (auto doc = read_version_info_file(*dir / "version_info.json")) return doc;
  }
  return read_version_info_file(default_data_dir(edition, machine) / "version_info.json");
}

std::optional<std::string> le_game_version_label(const core::Json& version_info, std::string_view game_version) {
  const core::Json* labels = member(version_info, "game_ver");
  const core::Json* label = labels ? member(*labels, game_version) : nullptr;
  if (!label || !label->is_string()) return std::nullopt;
  std::string_view text = core::trim(label->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  // One leading v is dropped, and only before a digit: "v1.2" becomes "1.2", while "vNext" stays
  // as it is.
  if (text.size() > 1 && (text[0] == 'v' || text[0] == 'V') && core::is_ascii_digit(text[1])) text.remove_prefix(1);
  return std::string(text);
}

// The answer has three states: yes, no, and none when a version, the table or its entry is missing
// or unreadable. Callers must not take none for no, since the reason texts differ.
std::optional<bool> le_supports_game(const std::optional<std::string>& version, const std::optional<std::string>& game_version,
                                     const std::optional<core::Json>& version_info) {
  if (!version || !game_version || !version_info) return std::nullopt;
  auto numbers = parse_version(*version);
  if (!numbers) return std::nullopt;
  const core::Json* table = member(*version_info, "compatibility");
  const core::Json* range = table ? member(*table, *game_version) : nullptr;
  // The entry must hold at least the lowest and the highest version; further elements are ignored.
  if (!range || !range->is_array() || range->size() < 2) return std::nullopt;
  const core::Json& lo = (*range)[0];
  const core::Json& hi = (*range)[1];
  if (!lo.is_string() || !hi.is_string()) return std::nullopt;
  auto lowest = parse_version(lo.get_ref<const std::string&>());
  auto highest = parse_version(hi.get_ref<const std::string&>());
  if (!lowest || !highest) return std::nullopt;
  // Both ends belong to the range: with "26.1.0" and "26.1.5", version 26.1.5 is supported and
  // 26.1.6 is not.
  return compare_version_numbers(*lowest, *numbers) <= 0 && compare_version_numbers(*numbers, *highest) <= 0;
}

std::optional<std::size_t> best_live_editor(const std::vector<LiveEditorCandidate>& entries) {
  if (entries.empty()) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    // The current best stays only if it ranks strictly higher, so on a full tie the later entry
    // wins.
    if (!(rank(entries[best], entries[i]) > 0)) best = i;
  }
  return best;
}

LiveEditorSelection choose_live_editor(const LiveEditorChoiceInput& input, const platform::Machine& machine) {
  const LeChoiceMode mode = le_choice_mode(input.le_choice);
  std::optional<fs::path> custom_dir;
  if (input.le_custom_dir) custom_dir = trimmed_or_none(*input.le_custom_dir);

  // Both editions are loaded because without a pack the kept entries can belong to either.
  const std::optional<core::Json> info27 = read_le_version_info(core::GameEdition::Fc27, machine);
  const std::optional<core::Json> info26 = read_le_version_info(core::GameEdition::Fc26, machine);
  auto info_of = [&](core::GameEdition e) -> const std::optional<core::Json>& { return e == core::GameEdition::Fc27 ? info27 : info26; };

  // Without a pack the newer edition is assumed, both for finding the installed game and for
  // folders whose own edition is unknown.
  const core::GameEdition edition = input.pack ? input.pack->game : core::GameEdition::Fc27;
  std::optional<std::string> game_version;
  std::optional<std::string> game_tu;
  if (auto game = find_game_dir(edition, machine.registry)) {
    // If no game version is found, le_supports_game answers none for each entry, and the choice
    // rests on the remaining criteria.
    game_version = game_version_from_installer(game->dir);
    if (game_version) game_tu = game_build_label(edition, *game_version, machine);
  }

  std::vector<LiveEditorHit> entries;
  std::set<std::string> keys;
  auto add = [&](LiveEditorHit hit) {
    // The first entry for a folder wins. The order of the calls below therefore decides its
    // source: a custom folder that is also the pack's stays marked as the pack's.
    if (keys.insert(folder_key(hit.dir)).second) entries.push_back(std::move(hit));
  };
  if (input.pack && input.pack->has_live_editor) {
    if (auto hit = make_live_editor_hit(input.pack->le_dir, LeSource::Pack)) add(std::move(*hit));
  }
  if (custom_dir) {
    if (auto hit = make_live_editor_hit(*custom_dir, LeSource::Custom)) add(std::move(*hit));
  }
  for (const LiveEditorHit& hit : input.hits) add(hit);

  std::vector<LiveEditorCandidate> kept;
  std::optional<LiveEditorCandidate> other_edition;
  for (LiveEditorHit& e : entries) {
    const core::GameEdition resolved = e.game.value_or(edition);
    if (input.pack && resolved != input.pack->game) {
      // A custom folder for the wrong edition is remembered so that the user's setting still shows
      // up in the list, marked as unsupported. Other folders of the wrong edition are dropped.
      if (e.source == LeSource::Custom) {
        other_edition = LiveEditorCandidate{std::move(e.dir), std::move(e.version), resolved, false, LeSource::Custom, false};
      }
      continue;
    }
    // This has to come before the next statement, which moves the version out of the entry.
    auto supports = le_supports_game(e.version, game_version, info_of(resolved));
    kept.push_back(LiveEditorCandidate{std::move(e.dir), std::move(e.version), resolved, false, e.source, supports});
  }

  LiveEditorSelection out;
  // Counts only folders that could be chosen; the custom folder of another edition, added below,
  // is not included.
  out.count = kept.size();
  if (auto pick = pick_live_editor(kept, mode, input.pack.has_value())) {
    LiveEditorCandidate& c = kept[pick->index];
    c.chosen = true;
    // The choice copies its values out of the entry, because the list is moved and sorted right
    // after.
    out.choice = LiveEditorChoice{c.dir, std::string(pick->reason), c.version, game_tu, c.source, c.supports_game};
  }
  out.candidates = std::move(kept);
  if (other_edition) out.candidates.push_back(std::move(*other_edition));
  order_candidates(out.candidates);
  return out;
}

// Missing values are written as null, so all the keys are present in the result.
core::Json live_editor_choice_json(const LiveEditorChoice& choice) {
  return core::Json{
      {"dir", core::path_text(choice.dir)},
      {"game_tu", optional_text(choice.game_tu)},
      {"reason", choice.reason},
      {"source", le_source_text(choice.source)},
      {"supports_game", optional_bool(choice.supports_game)},
      {"version", optional_text(choice.version)},
  };
}

core::Json live_editor_candidate_json(const LiveEditorCandidate& candidate) {
  // A path that cannot be written exactly as text makes the whole result null instead of an
  // object, so callers must be ready for that.
  if (!core::exact_path_text(candidate.dir)) return nullptr;
  return core::Json{
      {"chosen", candidate.chosen},
      {"dir", core::path_text(candidate.dir)},
      {"game", core::edition_code(candidate.game)},
      {"source", le_source_text(candidate.source)},
      {"supports_game", optional_bool(candidate.supports_game)},
      {"version", optional_text(candidate.version)},
  };
}

}  // namespace vnk::launch
