// The checks before play shown with the pack status: Mod Manager running and present, Live
// Editor, the mod library and its drive, the game running, its folder and version against the
// pack's title-update mark, and the squad files' CRC. Reads only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

enum class PreflightLevel { Ok, Warn, Error };

// "ok", "warn" or "error".
std::string_view preflight_level_text(PreflightLevel level);

struct PreflightItem {
  std::string id;
  PreflightLevel level = PreflightLevel::Ok;
  std::string message;
  friend bool operator==(const PreflightItem&, const PreflightItem&) = default;
};

// {id, level, message} in this order.
core::OrderedJson preflight_item_json(const PreflightItem& item);

// Whether a squad file's CRC holds; the save library reads squad files, so the caller gives it.
using SquadCrcCheck = std::function<bool(const fs::path& squad_file)>;

// At most nine items in a fixed order; `same_drive` only when the mod library was found,
// `game_version` only when the game folder was found, `squads_crc` only when the pack has
// squad files, naming those whose CRC does not hold. `live_editor_dir` is the chosen copy's
// folder, or none.
std::vector<PreflightItem> preflight_checks(const PackInfo& pack, const std::optional<fs::path>& live_editor_dir,
                                            const platform::Machine& machine, const SquadCrcCheck& squad_crc_holds);

}  // namespace vnk::launch
