/*
 * Finds, lists and switches the packs that can be played. The pack in use sits in a slot of the
 * app state, while packs.json keeps the known folders, the hidden ones and the current one; each
 * listing opens the packs from disk again. Selecting and adding save the registry before they set
 * the slot, so a failed save leaves the pack in use unchanged. Removing hides the folder first
 * and, if that pack was selected, moves the selection to the first remaining pack in name order.
 */
#include "packs/packs.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "program/commands.hpp"
#include "program/error_log.hpp"
#include "packs/pack_registry.hpp"
#include "packs/pack_status.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/pack.hpp"

namespace vnk::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackGoneText = "Không tìm thấy bản Mod này nữa (có thể đã bị xoá hoặc đổi tên).";
constexpr std::string_view kNotAPackText =
    "Thư mục này không phải bản Mod Vantora (không thấy Main\\mm\\FIFA Mod Manager.exe bên trong).";

// Null when the folder does not open as a pack. The pack is shared as const, so a holder can keep
// reading it after the selection has moved on.
PackPtr open_pack_ptr(const fs::path& folder) {
  auto pack = launch::open_pack(folder);
  if (!pack) return nullptr;
  return std::make_shared<const launch::PackInfo>(std::move(*pack));
}

// One folder of collect_packs: skipped when hidden, already tried, not a pack, a pack whose
// root lies above it, or (found beside a known one) a pack without its own mods.
void add_known_pack(const std::vector<std::string>& hidden, std::unordered_set<std::string>& seen,
                    const fs::path& folder, bool beside, std::vector<PackPtr>& out) {
  if (contains_pack_path(hidden, folder)) return;
  const std::string key = core::pack_path_key(folder);
  // Recorded before the folder is opened, so one that turns out not to be a pack is not opened a
  // second time.
  if (!seen.insert(key).second) return;
  PackPtr pack = open_pack_ptr(folder);
  if (!pack || core::pack_path_key(pack->root) != key) return;
  if (beside && !launch::is_bundled(*pack)) return;
  out.push_back(std::move(pack));
}

// The folders directly in `parent` that may hold packs: no name beginning with ".", links to
// folders included.
void add_sibling_packs(const fs::path& parent, const std::vector<std::string>& hidden,
                       std::unordered_set<std::string>& seen, std::vector<PackPtr>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().native().starts_with('.')) continue;
    // Separate from `ec`, which the loop condition tests: an entry whose type cannot be read is
    // skipped without ending the loop.
    std::error_code type_ec;
    if (!it->is_directory(type_ec) || type_ec) continue;
    add_known_pack(hidden, seen, it->path(), true, out);
  }
}

// For required arguments only: there is no fallback for a missing key or a value that is not a
// string.
std::string text_of(const core::Json& args, const char* key) { return args.at(key).get<std::string>(); }

}  // namespace

PackPtr open_pack_at(const std::string& path) { return open_pack_ptr(core::path_from_utf8(path)); }

// Falls back to Fc27 when no pack is selected, so callers always get an edition.
core::GameEdition current_edition(const AppState& state) {
  PackPtr pack = current_pack(state);
  return pack ? pack->game : core::GameEdition::Fc27;
}

std::vector<PackPtr> collect_packs(const AppState& state) {
  // Takes the registry lock, a plain std::mutex, so collect_packs must not be called with that
  // lock held.
  const Registry reg = load_registry(state.folders);
  std::vector<fs::path> candidates;
  for (const std::string& p : reg.packs) candidates.push_back(core::path_from_utf8(p));
  // The selected pack is listed even when packs.json does not know it, but a hidden entry still
  // keeps it out.
  if (PackPtr selected = current_pack(state)) candidates.push_back(selected->root);

  std::unordered_set<std::string> seen;
  std::vector<PackPtr> out;
  // Known folders go before their siblings. The other way round, a known pack without its own mods
  // would be turned down as a sibling, marked as seen and then missing from the list.
  for (const fs::path& c : candidates) add_known_pack(reg.hidden, seen, c, false, out);

  std::vector<fs::path> parents;
  for (const fs::path& c : candidates) {
    auto parent = core::parent_folder(c);
    // Each parent is scanned once: known packs A and B in one folder lead to a single scan, which
    // may also find C beside them.
    if (parent && std::find(parents.begin(), parents.end(), *parent) == parents.end()) parents.push_back(*parent);
  }
  for (const fs::path& parent : parents) add_sibling_packs(parent, reg.hidden, seen, out);

  std::vector<std::pair<std::string, PackPtr>> keyed;
  keyed.reserve(out.size());
  // The name is still readable here, because std::move only casts; `p` is emptied inside
  // emplace_back, after both arguments have been evaluated.
  for (PackPtr& p : out) keyed.emplace_back(core::to_lower(p->name), std::move(p));
  // Sorted by lower-case name. Packs with equal names keep the order in which they were found,
  // known ones before siblings.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& [name, p] : keyed) out.push_back(std::move(p));
  return out;
}

// Tries the pack handed in, then the registry's current one, then the first in the list; null when
// there is none. It only returns the pack and does not set the slot.
PackPtr startup_pack(AppState& state, PackPtr found) {
  if (found) {
    // A failed save is only logged, since the pack can be used all the same.
    if (auto saved = remember_pack(state.folders, found->root); !saved)
      log_error_line(state.folders, fmt::format("Không ghi được danh sách bản Mod: {}", saved.error()));
    return found;
  }
  const Registry reg = load_registry(state.folders);
  // The hidden test is needed because hide_pack leaves `current` alone, so packs.json can name a
  // pack that was taken off the list.
  if (reg.current && !contains_pack_path(reg.hidden, core::path_from_utf8(*reg.current)))
    if (PackPtr pack = open_pack_ptr(core::path_from_utf8(*reg.current))) return pack;
  auto packs = collect_packs(state);
  return packs.empty() ? nullptr : packs.front();
}

core::Json list_packs(const AppState& state) {
  PackPtr selected = current_pack(state);
  // Packs are matched by path key, not by pointer, because collect_packs opens them anew and
  // yields different objects.
  const std::optional<std::string> selected_key =
      selected ? std::optional<std::string>(core::pack_path_key(selected->root)) : std::nullopt;
  core::Json out = core::Json::array();
  for (const PackPtr& p : collect_packs(state)) {
    out.push_back({
        {"bundled", launch::is_bundled(*p)},
        {"current", selected_key && core::pack_path_key(p->root) == *selected_key},
        {"game", core::edition_code(p->game)},
        {"has_live_editor", p->has_live_editor},
        {"name", p->name},
        {"root", core::path_text(p->root)},
    });
  }
  return out;
}

Answer cmd_pack_info(App& app, const core::Json&) { return answer_json(pack_info(app.state, *app.services.machine)); }

Answer cmd_list_packs(App& app, const core::Json&) { return answer_json(list_packs(app.state)); }

Answer cmd_select_pack(App& app, const core::Json& args) {
  const std::string key = core::pack_path_key(core::path_from_utf8(text_of(args, "root")));
  PackPtr chosen;
  // Only a listed pack can be selected; a hidden or vanished one ends in the error text below.
  for (PackPtr& p : collect_packs(app.state)) {
    if (core::pack_path_key(p->root) == key) {
      chosen = std::move(p);
      break;
    }
  }
  if (!chosen) return std::unexpected(std::string(kPackGoneText));
  if (auto saved = remember_pack(app.state.folders, chosen->root); !saved) return std::unexpected(saved.error());
  app.state.current_pack_slot.set(chosen);
  return answer_json(pack_info(app.state, *app.services.machine));
}

Answer cmd_remove_pack(App& app, const core::Json& args) {
  const fs::path root = core::path_from_utf8(text_of(args, "root"));
  if (auto saved = hide_pack(app.state.folders, root); !saved) return std::unexpected(saved.error());
  PackPtr selected = current_pack(app.state);
  if (selected && core::pack_path_key(selected->root) == core::pack_path_key(root)) {
    // Cleared first, so the removed pack is not collected again as the selected one.
    app.state.current_pack_slot.set(nullptr);
    // Runs after the folder was hidden, so the removed pack cannot come back as its own successor,
    // not even as a sibling of another pack.
    auto packs = collect_packs(app.state);
    PackPtr next = packs.empty() ? nullptr : packs.front();
    if (auto saved = set_registry_current(app.state.folders, next ? std::optional<fs::path>(next->root) : std::nullopt); !saved) {
      // Puts the earlier selection back, so the slot does not stay empty when the new current pack
      // could not be saved.
      app.state.current_pack_slot.set(selected);
      return std::unexpected(saved.error());
    }
    app.state.current_pack_slot.set(next);
  }
  return answer_json(list_packs(app.state));
}

Answer cmd_add_pack_folder(App& app, const core::Json& args) {
  PackPtr pack = open_pack_ptr(core::path_from_utf8(text_of(args, "path")));
  if (!pack) return std::unexpected(std::string(kNotAPackText));
  // Stores the root found by opening, which may lie above the folder handed in. Remembering also
  // unhides it, so adding brings back a pack that was removed earlier.
  if (auto saved = remember_pack(app.state.folders, pack->root); !saved) return std::unexpected(saved.error());
  app.state.current_pack_slot.set(pack);
  return answer_json(core::Json{{"pack_info", pack_info(app.state, *app.services.machine)},
                                {"root", core::path_text(pack->root)}});
}

// Only raises the flag and answers at once, without waiting for an import to stop.
Answer cmd_cancel_import(App& app, const core::Json&) {
  app.state.import_cancel.store(true);
  return answer_null();
}

}  // namespace vnk::app
