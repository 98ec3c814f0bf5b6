/*
 * Serves typed cells out of parsed tables. A lookup goes from a name to a table, from a field name
 * to a column position, and from there to a cell. The first read of a column decodes all its rows
 * into a cache slot, and later reads only index into it. Misuse, such as a row out of range,
 * panics, while an unknown name gives null or none.
 */
#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "t3db/t3db.hpp"
#include "t3db/table_decoder.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::save {

// ---- Value ----

Value Value::integer(std::int64_t v) {
  Value x;
  x.kind_ = ValueKind::Int;
  x.int_ = v;
  return x;
}
Value Value::real(double v) {
  Value x;
  x.kind_ = ValueKind::Float;
  x.float_ = v;
  return x;
}
Value Value::text(std::string_view v) {
  Value x;
  x.kind_ = ValueKind::Str;
  x.str_ = v;
  return x;
}
std::optional<std::int64_t> Value::as_int() const {
  if (kind_ != ValueKind::Int) return std::nullopt;
  return int_;
}
std::optional<double> Value::as_float() const {
  if (kind_ != ValueKind::Float) return std::nullopt;
  return float_;
}
std::optional<std::string_view> Value::as_str() const {
  if (kind_ != ValueKind::Str) return std::nullopt;
  return str_;
}
// Floats compare by bit pattern, so a NaN equals an identical NaN, while 0.0 and -0.0 differ.
bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case ValueKind::Int:
      return a.int_ == b.int_;
    case ValueKind::Float:
      return std::bit_cast<std::uint64_t>(a.float_) == std::bit_cast<std::uint64_t>(b.float_);
    case ValueKind::Str:
      return a.str_ == b.str_;
  }
  return false;
}

// Unknown types also land in Str, so this validates nothing; plan_field is what rejects them.
ValueKind value_kind(std::uint32_t field_type) {
  switch (field_type) {
    case 3:
      return ValueKind::Int;
    case 4:
      return ValueKind::Float;
    default:
      return ValueKind::Str;
  }
}

Value Table::cell(std::size_t row, std::size_t column) const {
  if (row >= row_count || column >= fields.size()) {
    core::panic(fmt::format("cell ({}, {}) outside table {} of {} rows and {} columns", row, column, name, row_count,
                            fields.size()));
  }
  const ColumnCells& c = column_cells(column);
  switch (c.kind) {
    case ValueKind::Int:
      return Value::integer(c.int_at(row));
    case ValueKind::Float:
      return Value::real(c.real_at(row));
    case ValueKind::Str:
      return Value::text(c.text_at(row));
  }
  return Value::integer(0);
}

const ColumnCells& Table::column_cells(std::size_t column) const {
  // Checked before the slot is touched, since such a table's cells can no longer be decoded.
  if (let_go) core::panic(fmt::format("table {} was let go after its save was read", name));
  if (column >= fields.size() || !decoded) {
    core::panic(fmt::format("column {} outside table {} of {} columns", column, name, fields.size()));
  }
  DecodedColumn& slot = decoded[column];
  // Threads that ask for the same column wait here until one has filled the slot; other columns
  // have their own flag and are not held up.
  std::call_once(slot.once, [&] { slot.cells = decode_column(*this, column); });
  return slot.cells;
}

std::size_t ColumnCells::bytes() const {
  // Capacity is counted rather than size, because spare room is held memory too.
  return ints.capacity() * sizeof(std::int32_t) + wides.capacity() * sizeof(std::int64_t) +
         reals.capacity() * sizeof(float) + texts.capacity() * sizeof(std::uint64_t) + pool.capacity();
}

std::size_t Table::decoded_bytes() const {
  std::size_t n = 0;
  for (std::size_t c = 0; decoded && c < fields.size(); ++c) n += decoded[c].cells.bytes();
  return n;
}

// ---- Lookups ----

const Table* find_table(const Database& db, std::string_view name) {
  std::string_view key = name;
  // The long name wins when a name is both one table's long name and another's short name.
  if (auto it = db.long_to_short.find(name); it != db.long_to_short.end()) key = it->second;
  auto t = db.tables.find(key);
  return t == db.tables.end() ? nullptr : &t->second;
}

std::optional<std::size_t> column_index(const Table& table, std::string_view field) {
  if (table.let_go) core::panic(fmt::format("table {} was let go after its save was read", table.name));
  const auto it = std::lower_bound(table.columns.begin(), table.columns.end(), field,
                                   [](const auto& entry, std::string_view name) { return entry.first < name; });
  // lower_bound gives the first name not less than the field: searching "b" among "a" and "c"
  // lands on "c", so equality must still be tested.
  if (it == table.columns.end() || it->first != field) return std::nullopt;
  return it->second;
}

std::optional<Value> row_value(const Table& table, std::size_t row, std::string_view field) {
  // Tested before the name, so a bad row panics even when the column does not exist.
  if (row >= table.row_count) {
    core::panic(fmt::format("row {} outside table {} of {} rows", row, table.name, table.row_count));
  }
  const auto col = column_index(table, field);
  if (!col) return std::nullopt;
  return table.cell(row, *col);
}

std::optional<std::int64_t> int_cell(const Table& table, std::size_t row,
                                     std::optional<std::size_t> column) {
  if (!column) return std::nullopt;
  return table.cell(row, *column).as_int();
}

std::string latin1_to_string(ByteView bytes) {
  std::string out;
  // A lower bound only: bytes from 0x80 up take two bytes in UTF-8, as 0xE9 becomes C3 A9.
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) core::append_utf8(out, b);
  return out;
}

}  // namespace vnk::save
