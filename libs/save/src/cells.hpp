// Cell reading of the analysis: a column is looked up once per table; an integer cell reads
// 0, a flag cell false and a text cell "" when the column is missing or the cell holds
// another kind of value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/save/t3db.hpp"

namespace vnk::save::cells {

using Column = std::optional<std::size_t>;

inline std::int64_t int_of(const Table& t, std::size_t row, Column c) { return int_cell(t, row, c).value_or(0); }
inline bool flag_of(const Table& t, std::size_t row, Column c) { return int_of(t, row, c) != 0; }
inline std::string text_of(const Table& t, std::size_t row, Column c) {
  if (!c) return {};
  const auto s = t.cell(row, *c).as_str();
  return s ? std::string(*s) : std::string();
}

// The value of `key` in a map of texts, or "".
template <class Map>
std::string text_in(const Map& m, std::int64_t key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : std::string(it->second);
}

}  // namespace vnk::save::cells
