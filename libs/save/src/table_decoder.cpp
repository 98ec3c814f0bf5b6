/*
 * Decodes a whole table in one pass, straight into the table. Every field is planned first; then
 * each record that is not skipped fills one row of cells in t_.values, laid out row after row.
 * Texts go to the table's shared pool, and their cells hold an offset and a length. The first
 * error in row and column order ends the pass, leaving the table partly filled. The table must
 * come in with row_count at 0 and an empty text pool, as both are built up from there.
 */
#include "table_decoder.hpp"

#include <bit>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bits.hpp"
#include "error_texts.hpp"
#include "vnk/core/text.hpp"

namespace vnk::save {

namespace {

// As a long string's offset this means the empty text, so the blob is not read.
constexpr std::uint32_t kNoString = 0xFFFFFFFFu;

// Shifting a loaded word picks the right bits only if the record's first byte is the word's
// lowest.
static_assert(std::endian::native == std::endian::little, "records are read with native loads");

// Fault marks a field that cannot be planned; its error waits until a row reaches it.
enum class Op : std::uint8_t { Const, Int, Float, Inline, Long, Fault };

struct FieldPlan {
  Op op = Op::Int;
  bool fast = false;         // one 8-byte load at `byte` holds the field's bits
  std::uint8_t shift = 0;    // fast: bit_offset % 8
  std::uint32_t byte = 0;    // fast: bit_offset / 8
  std::uint64_t mask = 0;    // fast: the low `depth` bits
  std::uint32_t bit_offset = 0;
  std::uint32_t depth = 0;   // bits read: the field's depth, or 32 for Float and Long
  std::uint32_t prefix = 0;  // Long: 1 or 2
  std::uint64_t base = 0;    // Int and Const: rangelow as two's complement
  std::size_t fault = 0;     // Fault: index into TableDecoder::faults_
};

class TableDecoder {
 public:
  TableDecoder(Table& table, ByteView records, ByteView blob, const HuffmanTree* tree,
               std::uint64_t text_budget)
      : t_(table), records_(records), blob_(blob), tree_(tree), text_budget_(text_budget) {}

  std::expected<void, SaveError> run() {
    plan_fields();
    const std::size_t f = t_.fields.size();
    const std::uint64_t rs = t_.record_size;
    const bool skip_test = rs != 0 && rs * 8 > t_.used_bits;
    const std::size_t skip_byte = t_.used_bits / 8;
    const unsigned skip_bit = t_.used_bits % 8;
    // Sized for the case that no record is skipped, so the output pointer stays valid throughout;
    // the surplus is cut off at the end.
    t_.values.resize(static_cast<std::size_t>(t_.n_valid) * f);
    Cell* out = t_.values.data();
    for (std::size_t r = 0; r < t_.n_valid; ++r) {
      const std::uint8_t* rec = records_.data() + r * rs;
      // A skipped record does not advance the output, so the next one takes its place. With 17
      // used bits in a 3-byte record the skip bit is bit 1 of byte 2.
      if (skip_test && ((rec[skip_byte] >> skip_bit) & 1)) continue;
      for (std::size_t c = 0; c < f; ++c) {
        const FieldPlan& p = plans_[c];
        switch (p.op) {
          case Op::Const:
            out[c] = p.base;
            break;
          case Op::Int:
            // A base of -5 is held as 2^64 - 5, so field bits of 7 give 2.
            out[c] = bits(p, rec) + p.base;  // wraps modulo 2^64
            break;
          case Op::Float:
            // The stored single is widened to a double, whose bits fill the 64-bit cell.
            out[c] = std::bit_cast<std::uint64_t>(
                static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits(p, rec)))));
            break;
          case Op::Inline: {
            auto cell = add_text(inline_bytes(rec, p.bit_offset, p.depth, scratch_));
            if (!cell) return std::unexpected(cell.error());
            out[c] = *cell;
            break;
          }
          case Op::Long: {
            auto cell = long_string(p, c, static_cast<std::uint32_t>(bits(p, rec)));
            if (!cell) return std::unexpected(cell.error());
            out[c] = *cell;
            break;
          }
          case Op::Fault:
            // Columns to the left have been decoded by now, so a text error among them is reported
            // instead of this one.
            return std::unexpected(faults_[p.fault]);
        }
      }
      out += f;
      ++t_.row_count;
    }
    t_.values.resize(t_.row_count * f);
    return {};
  }

 private:
  static std::uint64_t bits(const FieldPlan& p, const std::uint8_t* rec) {
    if (p.fast) {
      std::uint64_t word;
      // A byte copy, because the field's first byte need not be aligned for a 64-bit read.
      std::memcpy(&word, rec + p.byte, 8);
      return (word >> p.shift) & p.mask;
    }
    return bits_unchecked(rec, p.bit_offset, p.depth);
  }

  // Adds one plan per field, faulty ones included, so that plans_[c] always belongs to column c.
  void plan_fields() {
    const std::uint64_t rs = t_.record_size;
    plans_.reserve(t_.fields.size());
    for (const FieldDesc& d : t_.fields) {
      FieldPlan p;
      p.bit_offset = d.bit_offset;
      p.depth = d.depth;
      p.base = static_cast<std::uint64_t>(d.rangelow);
      std::optional<SaveError> fault;
      switch (d.field_type) {
        case 3:
          p.op = d.depth == 0 ? Op::Const : Op::Int;
          fault = bits_fault(rs, d.bit_offset, d.depth);
          break;
        case 4:
          p.op = Op::Float;
          p.depth = 32;
          fault = bits_fault(rs, d.bit_offset, 32);
          break;
        case 0:
          p.op = d.depth == 0 ? Op::Const : Op::Inline;
          p.base = 0;  // the empty text
          fault = inline_string_fault(rs, d.bit_offset, d.depth);
          break;
        case 13:
        case 14:
          p.op = Op::Long;
          p.depth = 32;
          p.prefix = d.field_type == 13 ? 1 : 2;
          fault = bits_fault(rs, d.bit_offset, 32);
          break;
        default:
          fault = SaveError::unknown_field_type(d.field_type, t_.name, d.name);
          break;
      }
      if (fault) {
        p.op = Op::Fault;
        p.fault = faults_.size();
        faults_.push_back(std::move(*fault));
      } else if (p.op == Op::Int || p.op == Op::Float || p.op == Op::Long) {
        p.byte = p.bit_offset / 8;
        p.shift = static_cast<std::uint8_t>(p.bit_offset % 8);
        p.mask = p.depth == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << p.depth) - 1;
        // In a 12-byte record, 10 bits at bit 36 start in byte 4 and load bytes 4 to 11. At bit 40
        // the load would run to byte 12, past the record, so the slow path is taken.
        p.fast = std::uint64_t{p.byte} + 8 <= rs && p.shift + p.depth <= 64;
      }
      plans_.push_back(p);
    }
  }

  // Decodes each distinct string once and hands the same cell to later mentions in any column,
  // which saves both pool space and budget.
  std::expected<Cell, SaveError> long_string(const FieldPlan& p, std::size_t column, std::uint32_t offset) {
    if (offset == kNoString) return Cell{0};
    // The low bit tells the two prefix widths apart, as one offset read both ways gives different
    // texts.
    const std::uint64_t key = static_cast<std::uint64_t>(offset) << 1 | (p.prefix == 2);
    if (auto it = interned_.find(key); it != interned_.end()) return it->second;
    auto n = read_long_string_len(blob_, offset, p.prefix);
    if (!n) return std::unexpected(n.error());
    const std::uint64_t start = std::uint64_t{offset} + p.prefix;
    std::expected<Cell, SaveError> cell;
    if (tree_ != nullptr) {
      auto raw = huffman_bytes(*tree_, blob_, start, *n);
      if (!raw) return std::unexpected(raw.error());
      cell = add_text(*raw);
    } else {
      // The sum is 64 bits wide, so a large offset cannot wrap past this test.
      if (start + *n > blob_.size()) {
        return std::unexpected(texts::plain_string_beyond_blob(t_.name, t_.fields[column].name, offset));
      }
      cell = add_text(as_text(blob_.subspan(start, *n)));
    }
    if (cell) interned_.emplace(key, *cell);
    return cell;
  }

  // Appends a text to the pool: its cell, or an error once the table's text budget is spent.
  std::expected<Cell, SaveError> add_text(std::string_view raw) {
    if (raw.empty()) return Cell{0};
    const std::size_t at = t_.text_pool.size();
    if (core::is_valid_utf8(raw)) {
      // The pool never outgrows the budget, because each append is tested first; that keeps this
      // subtraction from wrapping.
      if (raw.size() > text_budget_ - at) return text_fault();
      t_.text_pool.append(raw);
    } else {
      const std::string fixed = core::utf8_lossy(raw);
      // Measured after the repair, which can lengthen the text: a lone bad byte becomes the three
      // bytes of U+FFFD.
      if (fixed.size() > text_budget_ - at) return text_fault();
      t_.text_pool.append(fixed);
    }
    // Offset in the low half, length in the high half: 4 bytes added at offset 20 give 20 | 4 <<
    // 32.
    return static_cast<Cell>(at) | static_cast<Cell>(t_.text_pool.size() - at) << 32;
  }

  std::unexpected<SaveError> text_fault() const {
    return std::unexpected(texts::table_text_beyond_bytes(t_.short_name));
  }

  Table& t_;
  ByteView records_;
  ByteView blob_;
  const HuffmanTree* tree_;
  std::uint64_t text_budget_;
  std::vector<FieldPlan> plans_;
  std::vector<SaveError> faults_;
  std::unordered_map<std::uint64_t, Cell> interned_;
  // Buffer lent to inline_bytes and reused for each inline field, so add_text has to copy the text
  // before the next one.
  std::string scratch_;
};

}  // namespace

// The decoder lives for this call only, so its plans and interned strings are not shared between
// tables. After an error the table's rows must not be taken as complete: row_count covers just the
// finished ones and values is still untrimmed.
std::expected<void, SaveError> decode_table_rows(Table& table, ByteView records, ByteView blob,
                                                 const HuffmanTree* tree, std::uint64_t text_budget) {
  return TableDecoder(table, records, blob, tree, text_budget).run();
}

}  // namespace vnk::save
