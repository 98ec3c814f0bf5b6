// The two editions of the game.
#pragma once

#include <string_view>

namespace vnk::launch {

enum class GameEdition { Fc26, Fc27 };

// "FC26" or "FC27".
std::string_view edition_code(GameEdition e);
// "26" or "27".
std::string_view edition_number(GameEdition e);
// "FC26.exe" or "FC27.exe".
std::string_view game_exe_name(GameEdition e);

}  // namespace vnk::launch
