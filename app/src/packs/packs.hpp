// Mod packs as the program knows them: the current pack, the known packs, start-up, and the
// registry and status operations that the pack commands and the pack import share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "program/app_state.hpp"
#include "packs/pack_registry.hpp"
#include "vnk/core/json.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::app {

// Opens `path` (UTF-8) as a mod pack; null when no pack is found there.
PackPtr open_pack_at(const std::string& path);
// The pack selected at start-up: the one found from the command line or environment (then
// remembered in the registry), else the registry's current one when it is not hidden and
// opens, else the first known pack.
PackPtr startup_pack(AppState& state, PackPtr found);
// The known packs: registered folders, the selected pack and the packs with their own mods
// found beside them, hidden ones left out, at most one per core::pack_path_key, sorted by
// lower-cased name.
std::vector<PackPtr> collect_packs(const AppState& state);
// The pack list answer: one {bundled, current, game, has_live_editor, name, root} per known pack.
core::Json list_packs(const AppState& state);

// ---- Shared with the pack import ----

// remember_pack and hide_pack: pack_registry.hpp.
// The pack status of the selected pack (the answer of pack_info). Never fails.
core::Json pack_info(const AppState& state, const platform::Machine& machine);

}  // namespace vnk::app
