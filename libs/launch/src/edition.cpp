/*
 * Maps a game edition to its short texts and program name; anything other than Fc26 gets the 27
 * values.
 */
#include "vnk/launch/edition.hpp"

namespace vnk::launch {

std::string_view edition_code(GameEdition e) { return e == GameEdition::Fc26 ? "FC26" : "FC27"; }
std::string_view edition_number(GameEdition e) { return e == GameEdition::Fc26 ? "26" : "27"; }
std::string_view game_exe_name(GameEdition e) { return e == GameEdition::Fc26 ? "FC26.exe" : "FC27.exe"; }

}  // namespace vnk::launch
