// Cell reading of the analysis: a column is looked up (and decoded) once per table; an integer
// cell reads 0, a flag cell false and a text cell "" when the column is missing or the cell
// holds another kind of value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "t3db/t3db.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::save::cells {

// A column of one table with its decoded cells; absent when the table lacks it.
struct Column {
  std::size_t index = 0;
  ValueKind kind = ValueKind::Int;
  const ColumnCells* cells = nullptr;
  explicit operator bool() const { return cells != nullptr; }
};

inline Column column(const Table& t, std::string_view name) {
  const auto index = column_index(t, name);
  if (!index) return {};
  const ColumnCells& c = t.column_cells(*index);
  return {*index, c.kind, &c};
}

// The integer of an Int cell; none for a missing column or a cell of another kind. `row`
// must lie in the table.
inline std::optional<std::int64_t> int_opt(const Table& t, std::size_t row, const Column& c) {
  if (row >= t.row_count) core::panic("valid row_idx");
  if (!c || c.kind != ValueKind::Int) return std::nullopt;
  return c.cells->int_at(row);
}
inline std::int64_t int_of(const Table& t, std::size_t row, const Column& c) { return int_opt(t, row, c).value_or(0); }
inline bool flag_of(const Table& t, std::size_t row, const Column& c) { return int_of(t, row, c) != 0; }
inline std::string text_of(const Table& t, std::size_t row, const Column& c) {
  if (row >= t.row_count) core::panic("valid row_idx");
  if (!c || c.kind != ValueKind::Str) return {};
  return std::string(c.cells->text_at(row));
}

// The value of `key` in a map of texts, or "".
template <class Map>
std::string text_in(const Map& m, std::int64_t key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : std::string(it->second);
}

}  // namespace vnk::save::cells
