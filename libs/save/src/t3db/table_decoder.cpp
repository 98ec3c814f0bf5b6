/*
 * Reads bit-packed records in two stages that share plan_field, field_bits and long_string_bytes.
 * At parse time check_table_rows settles which records are rows, then tries the fields that can
 * fail. Later decode_column plans one field again and decodes it for all rows. That second stage
 * panics on a read error, because the check has already read the same data, so the table's
 * records, blob, tree and descriptors must not change in between.
 */
#include "t3db/table_decoder.hpp"

#include <bit>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "t3db/bits.hpp"
#include "error_texts.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::save {

// Works out once what would otherwise be recomputed per row. A fault is returned, not raised, so
// that the caller can decide whether any row makes it matter. For bit_offset 13 and depth 7 the
// result is byte 1, shift 5 and mask 0x7F, and the fast load needs a record of at least 9 bytes.
std::expected<FieldPlan, SaveError> plan_field(const Table& table, const FieldDesc& d) {
  const std::uint64_t rs = table.record_size;
  FieldPlan p;
  p.bit_offset = d.bit_offset;
  p.depth = d.depth;
  p.base = static_cast<std::uint64_t>(d.rangelow);
  std::optional<SaveError> fault;
  switch (d.field_type) {
    case 3:
      p.op = d.depth == 0 ? FieldOp::Const : FieldOp::Int;
      fault = bits_fault(rs, d.bit_offset, d.depth);
      break;
    case 4:
      p.op = FieldOp::Float;
      // The descriptor's own depth is ignored for floats and, below, for long strings: both read
      // 32 bits.
      p.depth = 32;
      fault = bits_fault(rs, d.bit_offset, 32);
      break;
    case 0:
      p.op = d.depth == 0 ? FieldOp::Const : FieldOp::Inline;
      p.base = 0;  // the empty text
      fault = inline_string_fault(rs, d.bit_offset, d.depth);
      break;
    case 13:
    case 14:
      p.op = FieldOp::Long;
      p.depth = 32;
      // Width in bytes of the length that stands before the string in the blob.
      p.prefix = d.field_type == 13 ? 1 : 2;
      fault = bits_fault(rs, d.bit_offset, 32);
      break;
    default:
      fault = SaveError::unknown_field_type(d.field_type, table.name, std::string(d.name));
      break;
  }
  if (fault) return std::unexpected(std::move(*fault));
  if (p.op == FieldOp::Int || p.op == FieldOp::Float || p.op == FieldOp::Long) {
    p.byte = p.bit_offset / 8;
    p.shift = static_cast<std::uint8_t>(p.bit_offset % 8);
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for full depth.
    p.mask = p.depth == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << p.depth) - 1;
    // The load must stay inside the record, and the field must fit the loaded word: depth 60 at
    // shift 5 needs 65 bits and takes the slow path.
    p.fast = std::uint64_t{p.byte} + 8 <= rs && p.shift + p.depth <= 64;
  }
  return p;
}

// Does no range check itself; the plan must come from plan_field for this table, which passed the
// field's extent to bits_fault.
std::uint64_t field_bits(const FieldPlan& p, const std::uint8_t* record) {
  if (p.fast) {
    return (core::load_le<std::uint64_t>(record + p.byte) >> p.shift) & p.mask;
  }
  return bits_unchecked(record, p.bit_offset, p.depth);
}

// The view points into the blob for plain strings and into scratch for coded ones, so the latter
// lasts only until scratch is reused.
std::expected<std::string_view, SaveError> long_string_bytes(const Table& t, const FieldPlan& p, std::size_t column,
                                                             std::uint32_t offset, std::string& scratch) {
  auto n = read_long_string_len(t.blob, offset, p.prefix);
  if (!n) return std::unexpected(n.error());
  // Added in 64 bits, so an offset near the top of 32 bits cannot wrap to a small one.
  const std::uint64_t start = std::uint64_t{offset} + p.prefix;
  if (t.tree) {
    auto raw = huffman_bytes(*t.tree, t.blob, start, *n);
    if (!raw) return std::unexpected(raw.error());
    scratch = std::move(*raw);
    return std::string_view(scratch);
  }
  // With offset 10, prefix 1 and length 5 the text is bytes 11 to 15, so the blob needs at least
  // 16 bytes.
  if (start + *n > t.blob.size()) {
    return std::unexpected(texts::plain_string_beyond_blob(t.name, t.fields[column].name, offset));
  }
  return as_text(t.blob.subspan(start, *n));
}

namespace {

// Rows are the records read whose skip bit is clear (when the records have a skip bit).
void find_rows(Table& t) {
  const std::uint64_t rs = t.record_size;
  // The skip bit is the first bit after the used ones and exists only if the record has room for
  // it. With 12 used bits in a 2-byte record it is bit 4 of byte 1.
  const bool skip_test = rs != 0 && rs * 8 > t.used_bits;
  t.row_count = t.n_valid;
  if (!skip_test) return;
  const std::size_t skip_byte = t.used_bits / 8;
  const unsigned skip_bit = t.used_bits % 8;
  const auto skipped = [&](std::size_t r) { return (t.records[r * rs + skip_byte] >> skip_bit) & 1; };
  std::size_t rows = 0;
  for (std::size_t r = 0; r < t.n_valid; ++r) rows += !skipped(r);
  t.row_count = rows;
  // Leaving the map empty means row and record numbers agree. It is also empty when every record
  // is skipped, but then row_count is 0 and no row is looked up.
  if (rows == t.n_valid) return;
  t.record_of_row.reserve(rows);
  for (std::size_t r = 0; r < t.n_valid; ++r) {
    if (!skipped(r)) t.record_of_row.push_back(static_cast<std::uint16_t>(r));
  }
}

// The row must be below row_count, and find_rows must have run.
const std::uint8_t* record_of(const Table& t, std::size_t row) {
  const std::size_t r = t.record_of_row.empty() ? row : t.record_of_row[row];
  return t.records.data() + r * std::size_t{t.record_size};
}

// The checks of the fields that can fail, row by row.
class RowCheck {
 public:
  RowCheck(const Table& t, std::uint64_t text_budget) : t_(t), budget_(text_budget) {}

  // Walks rows first and columns second, so the error returned is the first in that order. A
  // field's planning fault surfaces only when a row is reached: a table without rows passes even
  // with an unknown field type.
  std::expected<void, SaveError> run() {
    struct Checked {
      std::size_t column;
      std::optional<FieldPlan> plan;  // none: the field's fault
      std::optional<SaveError> fault;
    };
    std::vector<Checked> checked;
    // The most the texts of all rows can decode to: an inline text its bytes, a long string
    // its length's largest value, every byte at most 3 when it is no UTF-8.
    std::uint64_t most_per_row = 0;
    for (std::size_t c = 0; c < t_.fields.size(); ++c) {
      auto plan = plan_field(t_, t_.fields[c]);
      // Ints, floats and constants with a valid plan are left out, as nothing in a row can make
      // them fail.
      if (!plan) checked.push_back({c, std::nullopt, plan.error()});
      else if (plan->op == FieldOp::Inline || plan->op == FieldOp::Long) checked.push_back({c, *plan, std::nullopt});
      if (plan && plan->op == FieldOp::Inline) most_per_row += plan->depth / 8;
      if (plan && plan->op == FieldOp::Long) most_per_row += plan->prefix == 1 ? 0xFF : 0xFFFF;
    }
    // Within the budget whatever the rows hold, no text can overrun it: an inline text then
    // cannot fail and is not read, and a long string is only read to see that it reads.
    counted_ = most_per_row * kMostBytesPerByte * t_.row_count > budget_;
    // One type 13 field over 100 rows can reach 255 * 3 * 100 = 76500 bytes, so a budget of that
    // size or more turns counting off. Entries without a plan stay, since their fault must still
    // be reported.
    if (!counted_) std::erase_if(checked, [](const Checked& f) { return f.plan && f.plan->op == FieldOp::Inline; });
    for (std::size_t row = 0; row < t_.row_count && !checked.empty(); ++row) {
      const std::uint8_t* rec = record_of(t_, row);
      for (const Checked& f : checked) {
        if (f.fault) return std::unexpected(*f.fault);
        auto ok = f.plan->op == FieldOp::Inline ? count_text(inline_bytes(rec, f.plan->bit_offset, f.plan->depth, scratch_))
                                                : check_long(*f.plan, f.column, static_cast<std::uint32_t>(field_bits(*f.plan, rec)));
        if (!ok) return ok;
      }
    }
    return {};
  }

 private:
  std::expected<void, SaveError> check_long(const FieldPlan& p, std::size_t column, std::uint32_t offset) {
    if (offset == kNoLongString) return {};
    // The prefix width is part of the key because the same offset read with another width is
    // another text: offset 5 gives key 10 or 11.
    const std::uint64_t key = static_cast<std::uint64_t>(offset) << 1 | (p.prefix == 2);
    if (seen_.contains(key)) return {};
    auto raw = long_string_bytes(t_, p, column, offset, scratch_);
    if (!raw) return std::unexpected(raw.error());
    auto ok = count_text(*raw);
    // Recorded only after success; later mentions, from whichever column, then cost neither a read
    // nor budget.
    if (ok) seen_.insert(key);
    return ok;
  }

  // Counts a text's decoded bytes against the budget.
  std::expected<void, SaveError> count_text(std::string_view raw) {
    if (raw.empty() || !counted_) return {};
    const std::size_t n = core::is_valid_utf8(raw) ? raw.size() : core::utf8_lossy(raw).size();
    // used_ never exceeds budget_, so the subtraction cannot wrap, whereas a sum of used_ and n
    // might.
    if (n > budget_ - used_) return std::unexpected(texts::table_text_beyond_bytes(t_.short_name));
    used_ += n;
    return {};
  }

  // What one byte of raw text decodes to at most (a byte that is no UTF-8 becomes U+FFFD).
  static constexpr std::uint64_t kMostBytesPerByte = 3;

  const Table& t_;
  std::uint64_t budget_;
  bool counted_ = true;
  std::uint64_t used_ = 0;
  std::unordered_set<std::uint64_t> seen_;
  std::string scratch_;
};

// Whether every value of an Int field fits 32 signed bits.
bool narrow_ints(const FieldPlan& p) {
  if (p.op == FieldOp::Const) return static_cast<std::int64_t>(p.base) == static_cast<std::int32_t>(p.base);
  const auto low = static_cast<std::int64_t>(p.base);
  // Depths of 32 and more leave here, which also keeps the shift below in range.
  if (p.depth >= 32 || low < INT32_MIN || low > INT32_MAX) return false;
  // The largest value decides: base -100 with depth 8 tops out at 155 and is narrow, while base
  // INT32_MAX with depth 1 is wide.
  return low + ((std::int64_t{1} << p.depth) - 1) <= INT32_MAX;
}

void decode_ints(const Table& t, const FieldPlan& p, ColumnCells& out) {
  // Chosen from the plan alone, before a row is read, so the whole column uses one vector.
  out.wide = !narrow_ints(p);
  const auto value = [&](std::size_t row) {
    // Wraps modulo 2^64, as a two's complement base plus the field's bits.
    return static_cast<std::int64_t>(p.op == FieldOp::Const ? p.base : field_bits(p, record_of(t, row)) + p.base);
  };
  if (out.wide) {
    out.wides.resize(t.row_count);
    for (std::size_t row = 0; row < t.row_count; ++row) out.wides[row] = value(row);
  } else {
    out.ints.resize(t.row_count);
    for (std::size_t row = 0; row < t.row_count; ++row) out.ints[row] = static_cast<std::int32_t>(value(row));
  }
}

// Packs offset and length as text_at unpacks them: 5 bytes added at offset 10 give 10 | 5 << 32.
// Both must fit 32 bits. Empty text is 0 and leaves the pool alone.
std::uint64_t append_text(std::string& pool, std::string_view raw) {
  if (raw.empty()) return 0;
  const std::size_t at = pool.size();
  if (core::is_valid_utf8(raw)) pool.append(raw);
  else pool.append(core::utf8_lossy(raw));
  return static_cast<std::uint64_t>(at) | static_cast<std::uint64_t>(pool.size() - at) << 32;
}

void decode_texts(const Table& t, const FieldPlan& p, std::size_t column, ColumnCells& out) {
  out.texts.resize(t.row_count);
  // The offset alone is enough as key here, since one column has one prefix width.
  std::unordered_map<std::uint32_t, std::uint64_t> interned;  // blob offset -> cell
  std::string scratch;
  for (std::size_t row = 0; row < t.row_count; ++row) {
    const std::uint8_t* rec = record_of(t, row);
    if (p.op == FieldOp::Const) {
      out.texts[row] = 0;
    } else if (p.op == FieldOp::Inline) {
      out.texts[row] = append_text(out.pool, inline_bytes(rec, p.bit_offset, p.depth, scratch));
    } else {
      const auto offset = static_cast<std::uint32_t>(field_bits(p, rec));
      if (offset == kNoLongString) {
        out.texts[row] = 0;
        continue;
      }
      if (auto it = interned.find(offset); it != interned.end()) {
        out.texts[row] = it->second;
        continue;
      }
      auto raw = long_string_bytes(t, p, column, offset, scratch);
      if (!raw) core::panic("a checked table's long string no longer reads: " + raw.error().message());
      // append_text copies the bytes into the pool before the next row can overwrite scratch.
      out.texts[row] = interned.emplace(offset, append_text(out.pool, *raw)).first->second;
    }
  }
}

}  // namespace

std::expected<void, SaveError> check_table_rows(Table& table, std::uint64_t text_budget) {
  // Must come first: the row check relies on row_count and record_of_row.
  find_rows(table);
  return RowCheck(table, text_budget).run();
}

ColumnCells decode_column(const Table& t, std::size_t column) {
  const FieldDesc& d = t.fields[column];
  ColumnCells out;
  out.kind = value_kind(d.field_type);
  // Returns before planning, because the check lets a faulty field through when there are no rows,
  // and planning it would then panic.
  if (t.row_count == 0) return out;
  auto p = plan_field(t, d);
  if (!p) core::panic("a checked table's field no longer reads: " + p.error().message());
  switch (out.kind) {
    case ValueKind::Int:
      decode_ints(t, *p, out);
      break;
    case ValueKind::Float:
      out.reals.resize(t.row_count);
      for (std::size_t row = 0; row < t.row_count; ++row) {
        out.reals[row] = std::bit_cast<float>(static_cast<std::uint32_t>(field_bits(*p, record_of(t, row))));
      }
      break;
    case ValueKind::Str:
      decode_texts(t, *p, column, out);
      break;
  }
  return out;
}

}  // namespace vnk::save
