// The two editions of the game and the names that follow from the edition.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vnk::core {

enum class GameEdition { Fc26, Fc27 };

// "FC26" or "FC27".
std::string_view edition_code(GameEdition e);
// "26" or "27".
std::string_view edition_number(GameEdition e);
// "FC26.exe" or "FC27.exe".
std::string_view game_exe_name(GameEdition e);
// The game's own folder under LOCALAPPDATA: "EA SPORTS FC 26" or "EA SPORTS FC 27".
std::string_view game_folder_name(GameEdition e);
// <LOCALAPPDATA>\EA SPORTS FC 2x\settings: the career saves and squad files.
std::filesystem::path game_settings_folder(const std::filesystem::path& local_app_data, GameEdition e);

}  // namespace vnk::core
