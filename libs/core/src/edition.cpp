/*
 * Maps a game edition to its fixed names and to its settings folder below the local application
 * data. Each function tests only for Fc26, so any other value, an added enumerator included, gets
 * the FC 27 text.
 */
#include "vnk/core/edition.hpp"
#include "vnk/core/files.hpp"

namespace vnk::core {

std::string_view edition_code(GameEdition e) { return e == GameEdition::Fc26 ? "FC26" : "FC27"; }
std::string_view edition_number(GameEdition e) { return e == GameEdition::Fc26 ? "26" : "27"; }
std::string_view game_exe_name(GameEdition e) { return e == GameEdition::Fc26 ? "FC26.exe" : "FC27.exe"; }
std::string_view game_folder_name(GameEdition e) {
  return e == GameEdition::Fc26 ? "EA SPORTS FC 26" : "EA SPORTS FC 27";
}

std::filesystem::path game_settings_folder(const std::filesystem::path& local_app_data, GameEdition e) {
  return local_app_data / path_from_utf8(game_folder_name(e)) / "settings";
}

}  // namespace vnk::core
