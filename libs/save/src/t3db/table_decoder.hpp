// Reading the records of one t3db table: each field planned once per table, every row checked
// when the table is parsed, and one column's cells decoded when they are first read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "t3db/t3db.hpp"

namespace vnk::save {

enum class FieldOp : std::uint8_t { Const, Int, Float, Inline, Long };

// How one field is read from a record of the table.
struct FieldPlan {
  FieldOp op = FieldOp::Int;
  bool fast = false;         // one 8-byte load at `byte` holds the field's bits
  std::uint8_t shift = 0;    // fast: bit_offset % 8
  std::uint32_t byte = 0;    // fast: bit_offset / 8
  std::uint64_t mask = 0;    // fast: the low `depth` bits
  std::uint32_t bit_offset = 0;
  std::uint32_t depth = 0;   // bits read: the field's depth, or 32 for Float and Long
  std::uint32_t prefix = 0;  // Long: 1 or 2
  std::uint64_t base = 0;    // Int and Const: rangelow as two's complement
};

// The plan of `field`, or why no row of the table can read it.
std::expected<FieldPlan, SaveError> plan_field(const Table& table, const FieldDesc& field);

// The unsigned bits of a planned Int, Float or Long field of `record`.
std::uint64_t field_bits(const FieldPlan& plan, const std::uint8_t* record);

// A long string's offset in the blob that stands for the empty text.
inline constexpr std::uint32_t kNoLongString = 0xFFFFFFFFu;

// The raw bytes of the long string at `offset` of the table's blob, plain or Huffman-coded
// (then held in `scratch`).
std::expected<std::string_view, SaveError> long_string_bytes(const Table& table, const FieldPlan& plan,
                                                             std::size_t column, std::uint32_t offset,
                                                             std::string& scratch);

// Fills row_count and record_of_row from the records' skip bits, then reads every field of
// every row that can fail (the faulty fields, inline and long strings) in row order: the
// first failure is the table's. The table's texts may not decode to more than
// `text_budget` bytes, a long string named several times counting once.
std::expected<void, SaveError> check_table_rows(Table& table, std::uint64_t text_budget);

// The cells of `column` of a checked table.
ColumnCells decode_column(const Table& table, std::size_t column);

}  // namespace vnk::save
