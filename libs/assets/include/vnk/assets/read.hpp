// The face and crest images of the game's data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vnk/assets/index.hpp"

namespace vnk::assets {

// PNG files of a player's face and of a club's crest (dark, else light); nothing on failure.
std::optional<std::string> read_head_png(const AssetIndex& index, std::uint32_t player_id);
std::optional<std::string> read_crest_png(const AssetIndex& index, std::uint32_t team_id);

}  // namespace vnk::assets
