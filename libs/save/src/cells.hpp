// Cell reading of the analysis: a column is looked up once per table; an integer cell reads
// 0, a flag cell false and a text cell "" when the column is missing or the cell holds
// another kind of value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "t3db.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::save::cells {

// A column of one table with the kind of its cells; absent when the table lacks it.
struct Column {
  std::size_t index = 0;
  ValueKind kind = ValueKind::Int;
  bool present = false;
  explicit operator bool() const { return present; }
};

inline Column column(const Table& t, std::string_view name) {
  const auto index = column_index(t, name);
  if (!index) return {};
  return {*index, value_kind(t.fields[*index].field_type), true};
}

// The stored cell of `row`, which must lie in the table.
inline Cell raw_cell(const Table& t, std::size_t row, const Column& c) {
  if (row >= t.row_count) core::panic("valid row_idx");
  return t.values[row * t.fields.size() + c.index];
}

// The integer of an Int cell; none for a missing column or a cell of another kind.
inline std::optional<std::int64_t> int_opt(const Table& t, std::size_t row, const Column& c) {
  if (!c.present || c.kind != ValueKind::Int) return std::nullopt;
  return static_cast<std::int64_t>(raw_cell(t, row, c));
}
inline std::int64_t int_of(const Table& t, std::size_t row, const Column& c) { return int_opt(t, row, c).value_or(0); }
inline bool flag_of(const Table& t, std::size_t row, const Column& c) { return int_of(t, row, c) != 0; }
inline std::string text_of(const Table& t, std::size_t row, const Column& c) {
  if (!c.present || c.kind != ValueKind::Str) return {};
  return std::string(t.cell(row, c.index).as_str().value_or(std::string_view()));
}

// Rows of a table are far apart in memory (a cell per field), so a walk over a large table
// waits on memory unless it asks for the cells it will read a few rows ahead.
inline constexpr std::size_t kPrefetchRows = 32;

// Asks for the cells of `columns` in `row`; a row past the end is ignored.
inline void prefetch_cells(const Table& t, std::size_t row, std::initializer_list<Column> columns) {
  if (row >= t.row_count) return;
  const Cell* cells = t.values.data() + row * t.fields.size();
  for (const Column& c : columns) {
    if (c.present) __builtin_prefetch(cells + c.index);
  }
}

// The value of `key` in a map of texts, or "".
template <class Map>
std::string text_in(const Map& m, std::int64_t key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : std::string(it->second);
}

}  // namespace vnk::save::cells
