// The fixed orders of the save list and of the user's squad. Both sorts are stable.
#pragma once

#include <vector>

#include "vnk/save/analysis_types.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::save {

// modified_ms descending, then file_name descending bytewise (a longer name first).
void sort_save_list(std::vector<SaveListEntry>& entries);
// overall descending, then playerid ascending.
void sort_user_squad(std::vector<UserSquadEntry>& squad);

}  // namespace vnk::save
