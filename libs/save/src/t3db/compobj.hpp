// The embedded competition tree: competition object id -> short name, parent and level.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vnk::save {

struct CompetitionNode {
  std::string shortname;
  std::int64_t parent = -1;  // -1 for the root
  std::uint8_t level = 0;    // 0 root, 1 confederation, 2 country, 3 competition, 4..6 stages
  friend bool operator==(const CompetitionNode&, const CompetitionNode&) = default;
};

using CompetitionTree = std::map<std::int64_t, CompetitionNode>;

// Parses a JSON array of {id, level, shortname, parent}; a later row with the same id
// replaces an earlier one. Text that is not such an array is a fault
// "dữ liệu {file} nhúng phải là JSON hợp lệ: {error}".
CompetitionTree parse_compobj_json(std::string_view json, std::string_view file_name);
// data/compobj.json, parsed once per process on first use and shared read-only.
const CompetitionTree& load_compobj();

}  // namespace vnk::save
