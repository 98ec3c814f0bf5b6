// A career save file as the program reads it for the analysis: the save read as each edition,
// analysed, its user squad listed and the analysis written as the answer's JSON text.
#pragma once

#include <filesystem>

namespace vnk::fuzz {

// Reads and analyses the file; a broken property ends the run.
void analyse_career_file(const std::filesystem::path& file);

}  // namespace vnk::fuzz
