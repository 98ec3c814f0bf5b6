/*
 * Each comparator falls through to its second key only on a tie in the first, so entries keep
 * their incoming order only when both keys match.
 */
#include "season/orders.hpp"

#include <algorithm>

namespace vnk::save {

void sort_save_list(std::vector<SaveListEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const SaveListEntry& a, const SaveListEntry& b) {
    if (a.modified_ms != b.modified_ms) return a.modified_ms > b.modified_ms;
    return a.file_name > b.file_name;
  });
}

void sort_user_squad(std::vector<UserSquadEntry>& squad) {
  std::stable_sort(squad.begin(), squad.end(), [](const UserSquadEntry& a, const UserSquadEntry& b) {
    if (a.overall != b.overall) return a.overall > b.overall;
    return a.playerid < b.playerid;
  });
}

}  // namespace vnk::save
