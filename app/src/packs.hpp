// Mod packs as the program knows them: the current pack, the known packs, start-up.
#pragma once

#include <string>
#include <vector>

#include "app_state.hpp"

namespace vnk::app {

// Opens `path` as a mod pack; null when no pack is found there.
PackPtr open_pack_at(const std::string& path);
// Chooses the start-up pack from what the command line or environment named and the registry.
PackPtr startup_pack(AppState& state, PackPtr found);
// The known packs, hidden ones left out.
std::vector<PackPtr> collect_packs(AppState& state);
// The edition of a pack.
bool pack_is_fc27(const launch::PackInfo& pack);

}  // namespace vnk::app
