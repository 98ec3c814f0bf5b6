/*
 * Turns the bytes of a t3db database into tables whose cells are read by row and column.
 * parse_t3db checks the header and index checksums, slices the file into tables by sorted offset
 * and hands each slice to parse_t3db_table, which checks it, reads the field descriptors and runs
 * a TableDecoder over the records. The decoder fills one row-major array of 64-bit cells and one
 * text pool, and Table::cell turns a cell back into a Value by its field's type. Bad file content
 * comes back as a SaveError, while an out-of-range row or column in a lookup panics.
 */
#include "vnk/save/t3db.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/save/crc.hpp"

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
// Floats are equal here when their bits are: a NaN equals a NaN with the same bits, while 0.0 and
// -0.0 differ.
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

// Text types 0, 13 and 14 reach the default branch. An unknown type lands there too but cannot
// yield a cell, since TableDecoder fails at the first row it keeps.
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
    core::panic(fmt::format("cell ({}, {}) outside table {} of {} rows and {} columns", row, column,
                            name, row_count, fields.size()));
  }
  // Cells lie row by row: with 5 columns, row 2 column 3 is values[13]. Without the check above, a
  // column past the end would read a cell of the next row.
  const Cell c = values[row * fields.size() + column];
  switch (value_kind(fields[column].field_type)) {
    case ValueKind::Int:
      return Value::integer(static_cast<std::int64_t>(c));
    case ValueKind::Float:
      return Value::real(std::bit_cast<double>(c));
    case ValueKind::Str:
      // A text cell holds a byte offset into text_pool in its low 32 bits and a byte length in its
      // high 32 bits: offset 10 and length 3 are 0x30000000A.
      return Value::text(std::string_view(text_pool).substr(c & 0xFFFFFFFFu, c >> 32));
  }
  return Value::integer(0);
}

// ---- Lookups ----

const Table* find_table(const Database& db, std::string_view name) {
  std::string_view key = name;
  // A name missing from long_to_short is taken as a short name already, so both forms work; a
  // string that is both resolves as the long name.
  if (auto it = db.long_to_short.find(name); it != db.long_to_short.end()) key = it->second;
  auto t = db.tables.find(key);
  return t == db.tables.end() ? nullptr : &t->second;
}

std::optional<std::size_t> column_index(const Table& table, std::string_view field) {
  auto it = table.columns.find(field);
  if (it == table.columns.end()) return std::nullopt;
  return it->second;
}

std::optional<Value> row_value(const Table& table, std::size_t row, std::string_view field) {
  // The row is checked before the field, so a bad row panics even when the field is unknown.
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

// Each byte becomes the code point of the same number, so bytes from 0x80 up take two bytes of
// UTF-8 and a 4-byte name can grow to 8.
std::string latin1_to_string(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) core::append_utf8(out, b);
  return out;
}

// ---- Bit and string readers ----

namespace {

constexpr std::uint32_t kHuffmanFlag = 0x40;
constexpr std::uint32_t kNoString = 0xFFFFFFFFu;
// A table may decode to at most this many cells per byte of its bytes: every real field holds
// at least one bit of a record.
constexpr std::uint64_t kCellsPerTableByte = 8;
// Decoded text of a table may reach this many bytes per byte of the table, plus a margin, and
// never more than kTextCeiling.
constexpr std::uint64_t kTextPerTableByte = 16;
constexpr std::uint64_t kTextMargin = 64 * 1024;
// The ceiling also keeps pool offsets and lengths below 2^32, as the two halves of a text cell
// require.
constexpr std::uint64_t kTextCeiling = 256u * 1024 * 1024;

// `width` in 1..64 and the bits lie inside the record.
std::uint64_t bits_unchecked(const std::uint8_t* rec, std::uint64_t bit_offset, std::uint32_t width) {
  const std::uint8_t* p = rec + (bit_offset >> 3);
  const unsigned shift = static_cast<unsigned>(bit_offset & 7);
  // A 12-bit field at bit 10 starts in byte 1 with shift 2 and needs (2 + 12 + 7) / 8 = 2 bytes.
  // Loading no more than that keeps the read inside the record.
  const unsigned nbytes = (shift + width + 7) / 8;  // 1..9
  std::uint64_t lo = 0;
  const unsigned first = nbytes < 8 ? nbytes : 8;
  for (unsigned i = 0; i < first; ++i) lo |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  std::uint64_t v = lo >> shift;
  // Nine bytes are needed when shift + width exceeds 64, so shift is at least 1 and the left shift
  // stays below 64. At shift 7, lo supplies 57 bits and p[8] the rest.
  if (nbytes == 9) v |= static_cast<std::uint64_t>(p[8]) << (64 - shift);
  if (width < 64) v &= (std::uint64_t{1} << width) - 1;
  return v;
}

std::optional<SaveError> bits_fault(std::uint64_t record_size, std::uint64_t bit_offset,
                                    std::uint32_t width) {
  if (width == 0) return std::nullopt;
  if (width > 64) return SaveError::format("độ rộng trường số > 64 bit");
  // A field may end exactly at the record's end: in a 4-byte record 8 bits fit at bit 24 and fail
  // at bit 25.
  if (bit_offset + width > record_size * 8) {
    return SaveError::truncated(
        fmt::format("đọc {} bit tại bit {} vượt rec {} bytes", width, bit_offset, record_size));
  }
  return std::nullopt;
}

std::optional<SaveError> inline_string_fault(std::uint64_t record_size, std::uint64_t bit_offset,
                                             std::uint32_t depth) {
  if (depth == 0) return std::nullopt;
  if (depth % 8 != 0) return SaveError::format("chuỗi inline có depth không chia hết cho 8");
  if (bit_offset + depth > record_size * 8) {
    return SaveError::truncated(fmt::format("đọc chuỗi {} bit tại bit {}", depth, bit_offset));
  }
  return std::nullopt;
}

// The raw bytes of an in-bounds inline string, up to its first 0 byte.
std::string_view inline_bytes(const std::uint8_t* rec, std::uint64_t bit_offset, std::uint32_t depth,
                              std::string& scratch) {
  const std::size_t n = depth / 8;
  std::string_view raw;
  // On a byte boundary the result views the record itself, otherwise scratch. In the second case
  // it must be used or copied before scratch changes.
  if (bit_offset % 8 == 0) {
    raw = std::string_view(reinterpret_cast<const char*>(rec + bit_offset / 8), n);
  } else {
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      scratch[i] = static_cast<char>(bits_unchecked(rec, bit_offset + 8 * i, 8));
    }
    raw = scratch;
  }
  const auto zero = raw.find('\0');
  return zero == std::string_view::npos ? raw : raw.substr(0, zero);
}

std::string utf8_text(std::string_view raw) {
  return core::is_valid_utf8(raw) ? std::string(raw) : core::utf8_lossy(raw);
}

SaveError string_length_fault(std::uint64_t offset) {
  return SaveError::truncated(fmt::format("string length at blob+{}", offset));
}

// Walks the tree from node 0, taking the high bit of each byte first, and emits a byte at each
// leaf. n counts decoded bytes, so the coded length is not known beforehand and the end of the
// blob is checked at each bit. Each step uses up a bit, so even a tree with a cycle cannot loop
// forever.
std::expected<std::string, SaveError> huffman_bytes(const HuffmanTree& tree, ByteView blob,
                                                    std::uint64_t start, std::uint32_t n) {
  std::string out;
  out.reserve(n);
  std::uint64_t pos = start;
  int bit = 7;
  std::uint32_t node = 0;
  while (out.size() < n) {
    if (pos >= blob.size()) {
      return std::unexpected(SaveError::truncated(fmt::format("huffman stream tại offset {}", pos)));
    }
    const unsigned b = (blob[pos] >> bit) & 1;
    if (bit == 0) {
      bit = 7;
      ++pos;
    } else {
      --bit;
    }
    // Needs a tree from build_huffman_tree, which sizes entries to cover each node reachable from
    // node 0; the index is not checked here.
    const std::uint32_t e = tree.entries[2 * static_cast<std::size_t>(node) + b];
    if (e & HuffmanTree::kHuffmanLeaf) {
      out.push_back(static_cast<char>(e & 0xFF));
      node = 0;
    } else {
      node = e;
    }
  }
  return out;
}

}  // namespace

std::expected<std::uint64_t, SaveError> read_bits(ByteView record, std::uint64_t bit_offset,
                                                  std::uint32_t width) {
  if (auto fault = bits_fault(record.size(), bit_offset, width)) return std::unexpected(*fault);
  if (width == 0) return 0;
  return bits_unchecked(record.data(), bit_offset, width);
}

std::expected<std::string, SaveError> read_inline_string(ByteView record,
                                                         std::uint64_t bit_offset,
                                                         std::uint32_t depth) {
  if (auto fault = inline_string_fault(record.size(), bit_offset, depth)) {
    return std::unexpected(*fault);
  }
  if (depth == 0) return std::string();
  std::string scratch;
  return utf8_text(inline_bytes(record.data(), bit_offset, depth, scratch));
}

// The two-byte prefix has its high byte first, unlike the header integers: bytes 01 2C mean 300.
std::expected<std::uint32_t, SaveError> read_long_string_len(ByteView blob, std::uint64_t offset,
                                                             std::uint32_t prefix_size) {
  if (offset + prefix_size > blob.size()) return std::unexpected(string_length_fault(offset));
  if (prefix_size == 1) return blob[offset];
  return static_cast<std::uint32_t>(blob[offset]) << 8 | blob[offset + 1];
}

// A node is 4 bytes at the start of the blob, two per branch. A pair with first byte 0 is a leaf
// for its second byte; other pairs are a child index, low byte first. So 00 41 is a leaf for 0x41
// and 02 01 points to node 258. The search finds the highest reachable node, since the blob also
// holds strings and its size does not tell where the tree ends.
std::expected<HuffmanTree, SaveError> build_huffman_tree(ByteView blob) {
  if (blob.size() < 4) return std::unexpected(SaveError::huffman("blob quá ngắn cho cây Huffman"));
  const std::size_t node_count = blob.size() / 4;
  // A child index is made of two bytes and stops at 65535, so 65536 flags are enough for a blob of
  // whatever size.
  std::vector<bool> visited(std::min<std::size_t>(node_count, 65536), false);
  std::vector<std::size_t> stack{0};
  std::size_t highest = 0;
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    if (i >= node_count) {
      return std::unexpected(SaveError::huffman(
          fmt::format("chỉ số node Huffman vượt phạm vi blob: {} >= {}", i, node_count)));
    }
    // Nodes can be shared or form a cycle; skipping those already seen makes the search end.
    if (visited[i]) continue;
    visited[i] = true;
    highest = std::max(highest, i);
    for (std::size_t b = 0; b < 2; ++b) {
      const std::uint8_t first = blob[4 * i + 2 * b];
      const std::uint8_t second = blob[4 * i + 2 * b + 1];
      if (first != 0) stack.push_back(first + 256u * second);
    }
  }
  HuffmanTree tree;
  tree.entries.resize(2 * (highest + 1));
  for (std::size_t i = 0; i <= highest; ++i) {
    for (std::size_t b = 0; b < 2; ++b) {
      const std::uint8_t first = blob[4 * i + 2 * b];
      const std::uint8_t second = blob[4 * i + 2 * b + 1];
      tree.entries[2 * i + b] = first == 0 ? HuffmanTree::kHuffmanLeaf | second : first + 256u * second;
    }
  }
  return tree;
}

// The prefix is not coded itself: it gives the decoded length, and the coded bits begin in the
// byte after it.
std::expected<std::string, SaveError> decode_huffman_string(const HuffmanTree& tree, ByteView blob,
                                                            std::uint64_t offset,
                                                            std::uint32_t prefix_size) {
  auto n = read_long_string_len(blob, offset, prefix_size);
  if (!n) return std::unexpected(n.error());
  auto raw = huffman_bytes(tree, blob, offset + prefix_size, *n);
  if (!raw) return std::unexpected(raw.error());
  return utf8_text(*raw);
}

// ---- Tables ----

namespace {

// The fast path in bits() copies 8 bytes into an integer, which matches bits_unchecked when byte 0
// is the lowest.
static_assert(std::endian::native == std::endian::little, "records are read with native loads");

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

// Decodes the records of one table in two stages: plan_fields turns each descriptor into a
// FieldPlan, then run applies the plans row by row. The table must already hold its fields,
// record_size, used_bits and n_valid. The table, the tree and the viewed bytes are borrowed and
// must outlive the decoder. Call run once, as plans and rows accumulate.
class TableDecoder {
 public:
  TableDecoder(Table& table, ByteView records, ByteView blob, const HuffmanTree* tree,
               std::uint64_t text_budget)
      : t_(table), records_(records), blob_(blob), tree_(tree), text_budget_(text_budget) {}

  std::expected<void, SaveError> run() {
    plan_fields();
    const std::size_t f = t_.fields.size();
    const std::uint64_t rs = t_.record_size;
    // The bit just after the used ones marks a row to leave out: with used_bits of 37 it is bit 5
    // of byte 4. If the record has no such bit, no row is skipped.
    const bool skip_test = rs != 0 && rs * 8 > t_.used_bits;
    const std::size_t skip_byte = t_.used_bits / 8;
    const unsigned skip_bit = t_.used_bits % 8;
    // Room is made for n_valid rows, but out advances past kept rows alone, so they stay packed;
    // the resize after the loop drops the unused tail.
    t_.values.resize(static_cast<std::size_t>(t_.n_valid) * f);
    Cell* out = t_.values.data();
    for (std::size_t r = 0; r < t_.n_valid; ++r) {
      const std::uint8_t* rec = records_.data() + r * rs;
      if (skip_test && ((rec[skip_byte] >> skip_bit) & 1)) continue;
      for (std::size_t c = 0; c < f; ++c) {
        const FieldPlan& p = plans_[c];
        switch (p.op) {
          case Op::Const:
            out[c] = p.base;
            break;
          case Op::Int:
            // A base of -100 is 2^64 - 100 as unsigned, so raw bits of 150 give 50.
            out[c] = bits(p, rec) + p.base;  // wraps modulo 2^64
            break;
          case Op::Float:
            // The record holds a 32-bit float; the cell keeps the bits of its double, which
            // Table::cell casts back.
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
            // A bad field fails the table when a kept row reaches it, so a table with no kept rows
            // parses in spite of it.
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
      std::memcpy(&word, rec + p.byte, 8);
      return (word >> p.shift) & p.mask;
    }
    return bits_unchecked(rec, p.bit_offset, p.depth);
  }

  // Range checks are done here once per field, which suffices because the records of a table share
  // one size and layout. The row loop then reads without checks.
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
          // Depth 0 takes no bits from the record: the value is rangelow in each row.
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
          // The record holds a 32-bit blob offset whatever depth the descriptor gives; the type
          // decides the size of the length prefix in the blob.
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
        // The load must end inside the record and the field inside the loaded word. A 12-bit field
        // at bit 35 has byte 4 and shift 3, so it is fast in records of 12 bytes or more; shorter
        // ones go through bits_unchecked.
        p.fast = std::uint64_t{p.byte} + 8 <= rs && p.shift + p.depth <= 64;
      }
      plans_.push_back(p);
    }
  }

  std::expected<Cell, SaveError> long_string(const FieldPlan& p, std::size_t column, std::uint32_t offset) {
    if (offset == kNoString) return Cell{0};
    // One offset read with two prefix sizes gives two strings, so the low bit tells them apart:
    // offset 5 becomes 10 or 11. Rows that repeat a key share one pooled text, which counts once
    // against the budget.
    const std::uint64_t key = static_cast<std::uint64_t>(offset) << 1 | (p.prefix == 2);
    if (auto it = interned_.find(key); it != interned_.end()) return it->second;
    auto n = read_long_string_len(blob_, offset, p.prefix);
    if (!n) return std::unexpected(n.error());
    const std::uint64_t start = std::uint64_t{offset} + p.prefix;
    std::expected<Cell, SaveError> cell;
    // With a tree, n is the decoded length and huffman_bytes watches the end of the blob; without
    // one, n is the stored length and is checked below.
    if (tree_ != nullptr) {
      auto raw = huffman_bytes(*tree_, blob_, start, *n);
      if (!raw) return std::unexpected(raw.error());
      cell = add_text(*raw);
    } else {
      if (start + *n > blob_.size()) {
        return std::unexpected(SaveError::truncated(
            fmt::format("{}.{} tại blob+{}", t_.name, t_.fields[column].name, offset)));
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
      // Each append is checked, so the pool stays within the budget and this unsigned subtraction
      // cannot wrap.
      if (raw.size() > text_budget_ - at) return text_fault();
      t_.text_pool.append(raw);
    } else {
      const std::string fixed = core::utf8_lossy(raw);
      // The repaired text is measured, not the raw one, because U+FFFD takes 3 bytes and can
      // replace a single bad byte.
      if (fixed.size() > text_budget_ - at) return text_fault();
      t_.text_pool.append(fixed);
    }
    return static_cast<Cell>(at) | static_cast<Cell>(t_.text_pool.size() - at) << 32;
  }

  std::unexpected<SaveError> text_fault() const {
    return std::unexpected(SaveError::format(
        fmt::format("văn bản của bảng {} vượt quá dung lượng dữ liệu của nó", t_.short_name)));
  }

  Table& t_;
  ByteView records_;
  ByteView blob_;
  const HuffmanTree* tree_;
  std::uint64_t text_budget_;
  std::vector<FieldPlan> plans_;
  std::vector<SaveError> faults_;
  std::unordered_map<std::uint64_t, Cell> interned_;
  // Holds unaligned inline strings; add_text copies each into the pool before the next one
  // overwrites it.
  std::string scratch_;
};

std::expected<void, SaveError> check_crc(ByteView covered, std::uint32_t stored, std::string what) {
  const std::uint32_t actual = crc32_mpeg2(covered);
  if (actual != stored) return std::unexpected(SaveError::crc(std::move(what), stored, actual));
  return {};
}

}  // namespace

std::expected<Table, SaveError> parse_t3db_table(std::string_view short_name, ByteView bytes,
                                                 const TableMetaSet* metadata) {
  const std::uint64_t len = bytes.size();
  if (len < 40) {
    return std::unexpected(
        SaveError::truncated(fmt::format("bảng {} quá ngắn ({} bytes)", short_name, len)));
  }
  if (auto ok = check_crc(bytes.first(32), read_u32le(bytes, 32), fmt::format("{} header CRC", short_name));
      !ok) {
    return std::unexpected(ok.error());
  }
  // The header CRC sits at 32, the descriptors start at 36 and the data CRC fills the last 4
  // bytes. The minimum of 40 keeps len - 40 from wrapping.
  if (auto ok = check_crc(bytes.subspan(36, len - 40), read_u32le(bytes, len - 4),
                          fmt::format("{} data CRC", short_name));
      !ok) {
    return std::unexpected(ok.error());
  }

  Table t;
  t.short_name = std::string(short_name);
  const RawTableMeta* tmeta = metadata ? find_table_meta(*metadata, short_name) : nullptr;
  t.name = tmeta ? tmeta->name : t.short_name;
  t.flags = read_u32le(bytes, 0);
  t.record_size = read_u32le(bytes, 4);
  t.used_bits = read_u32le(bytes, 8);
  t.blob_len = read_u32le(bytes, 12);
  t.n_rec = read_u16le(bytes, 16);
  t.n_valid = read_u16le(bytes, 18);
  const std::uint64_t field_count = bytes[24];

  // With 5 fields the records start at 36 + 80 = 116.
  const std::uint64_t records_at = 36 + 16 * field_count;
  if (records_at > len - 4) {
    return std::unexpected(SaveError::truncated(fmt::format("{} field descriptors", short_name)));
  }
  t.fields.reserve(field_count);
  for (std::uint64_t i = 0; i < field_count; ++i) {
    const std::size_t at = 36 + 16 * i;
    FieldDesc d;
    d.field_type = read_u32le(bytes, at);
    d.bit_offset = read_u32le(bytes, at + 4);
    d.short_name = latin1_to_string(bytes.subspan(at + 8, 4));
    d.depth = read_u32le(bytes, at + 12);
    d.name = d.short_name;
    if (tmeta) {
      if (auto f = tmeta->fields.find(d.short_name); f != tmeta->fields.end()) {
        d.name = f->second.name;
        d.rangelow = f->second.rangelow;
      }
    }
    // If two fields share a name, lookups by name find the later one; the earlier column stays
    // reachable by index.
    t.columns.insert_or_assign(d.name, t.fields.size());
    t.fields.push_back(std::move(d));
  }

  if (t.n_valid > t.n_rec) return std::unexpected(SaveError::format("nValid > nRec"));
  // n_rec sizes the record area and so places the blob, while n_valid says how many rows are
  // decoded.
  const std::uint64_t records_len = std::uint64_t{t.record_size} * t.n_rec;
  if (records_at + records_len + t.blob_len > len - 4) {
    return std::unexpected(SaveError::truncated(fmt::format("{} records/blob", short_name)));
  }
  // Records of size 0 cost no bytes, so the row count alone would not limit the allocation in
  // TableDecoder::run. A bare table of 100 fields takes 36 + 1600 + 4 = 1640 bytes and may hold
  // 13120 cells, or 131 rows.
  if (std::uint64_t{t.n_valid} * field_count > kCellsPerTableByte * len) {
    return std::unexpected(SaveError::format(
        fmt::format("bảng {} có nhiều ô hơn dung lượng dữ liệu của nó", short_name)));
  }
  const ByteView records = bytes.subspan(records_at, records_len);
  const ByteView blob = bytes.subspan(records_at + records_len, t.blob_len);

  std::optional<HuffmanTree> tree;
  // An empty blob has no node to build from, so it gets no tree even with the flag set.
  if ((t.flags & kHuffmanFlag) && t.blob_len != 0) {
    auto built = build_huffman_tree(blob);
    if (!built) return std::unexpected(built.error());
    tree = std::move(*built);
  }

  const std::uint64_t text_budget = std::min(kTextPerTableByte * len + kTextMargin, kTextCeiling);
  TableDecoder decoder(t, records, blob, tree ? &*tree : nullptr, text_budget);
  if (auto ok = decoder.run(); !ok) return std::unexpected(ok.error());
  return t;
}

std::expected<Database, SaveError> parse_t3db(ByteView bytes, const TableMetaSet* metadata) {
  if (bytes.size() < 24) return std::unexpected(SaveError::truncated("t3db header"));
  if (read_u32le(bytes, 0) != kT3dbMagic) {
    return std::unexpected(SaveError::format("thiếu chữ ký DB\\0\\x08"));
  }
  const std::uint64_t file_len = read_u32le(bytes, 8);
  if (file_len < 24 || file_len > bytes.size()) {
    return std::unexpected(
        SaveError::truncated(fmt::format("file_len={} > buffer {}", file_len, bytes.size())));
  }
  const ByteView db = bytes.first(file_len);
  if (auto ok = check_crc(db.first(20), read_u32le(db, 20), "t3db file header CRC"); !ok) {
    return std::unexpected(ok.error());
  }
  const std::uint64_t n = read_u32le(db, 16);
  // Index entries of 8 bytes start at 24 and their CRC follows: with 3 tables it lies at 48 and
  // the data begins at 52. The check against file_len also limits n before memory is reserved for
  // it.
  const std::uint64_t data_at = 28 + 8 * n;
  if (data_at > file_len) return std::unexpected(SaveError::truncated("t3db index"));
  if (auto ok = check_crc(db.subspan(24, 8 * n), read_u32le(db, 24 + 8 * n), "t3db index CRC"); !ok) {
    return std::unexpected(ok.error());
  }

  struct Entry {
    std::string short_name;
    std::uint64_t start;
  };
  Database out;
  std::vector<Entry> entries;
  entries.reserve(n);
  out.short_names.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::size_t at = 24 + 8 * i;
    std::string name = latin1_to_string(db.subspan(at, 4));
    const std::uint32_t offset = read_u32le(db, at + 4);
    if (data_at + offset > file_len) {
      return std::unexpected(SaveError::truncated(fmt::format("table {} offset {}", name, offset)));
    }
    // short_names keeps the index order, while entries is sorted by position below.
    out.short_names.push_back(name);
    entries.push_back({std::move(name), data_at + offset});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.start < b.start; });

  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The index stores no lengths, so a table runs to the next start, which is why entries are
    // sorted. Of two entries with one offset, the first gets an empty slice and parse_t3db_table
    // rejects it as too short.
    const std::uint64_t end = i + 1 < entries.size() ? entries[i + 1].start : file_len;
    auto table = parse_t3db_table(entries[i].short_name,
                                  db.subspan(entries[i].start, end - entries[i].start), metadata);
    if (!table) return std::unexpected(table.error());
    // table->name has to be read before the table is moved on the next line. One table that fails
    // to parse fails the whole database.
    out.long_to_short.insert_or_assign(table->name, entries[i].short_name);
    out.tables.insert_or_assign(entries[i].short_name, std::move(*table));
  }
  return out;
}

}  // namespace vnk::save
