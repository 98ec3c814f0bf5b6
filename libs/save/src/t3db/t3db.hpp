// The t3db database reader: a header, an index of tables, and tables of bit-packed records
// with a string blob. Parsing checks every table whole (CRCs, descriptors, sizes, every
// string the records name); a column's cells are decoded from the records when first read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "t3db/bytes.hpp"
#include "t3db/huffman.hpp"
#include "t3db/meta.hpp"
#include "memory/string_map.hpp"
#include "vnk/save/error.hpp"

namespace vnk::save {

inline constexpr std::uint32_t kT3dbMagic = 0x08004244;  // "DB\0\x08"
// A database's length in bytes stands at this offset of it, after the magic.
inline constexpr std::size_t kT3dbLengthAt = 8;

enum class ValueKind : std::uint8_t { Int, Float, Str };

// The kind of the cells of a field: type 3 Int, type 4 Float, types 0, 13, 14 Str.
ValueKind value_kind(std::uint32_t field_type);

// One cell as callers see it. A Str value views its column's text pool and lives as long as
// the table.
class Value {
 public:
  static Value integer(std::int64_t v);
  static Value real(double v);
  static Value text(std::string_view v);

  ValueKind kind() const { return kind_; }
  bool is_int() const { return kind_ == ValueKind::Int; }
  bool is_float() const { return kind_ == ValueKind::Float; }
  bool is_str() const { return kind_ == ValueKind::Str; }
  // The value when it is of that kind.
  std::optional<std::int64_t> as_int() const;
  std::optional<double> as_float() const;
  std::optional<std::string_view> as_str() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  ValueKind kind_ = ValueKind::Int;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string_view str_;
};

struct FieldDesc {
  std::string_view name;   // long name from the metadata, else the short name; in the table's `field_names`
  std::string short_name;  // Latin-1 of the descriptor's 4 bytes
  std::int64_t rangelow = 0;
  std::uint32_t field_type = 0;
  std::uint32_t bit_offset = 0;
  std::uint32_t depth = 0;
};

// The decoded cells of one column, row by row, each kind in its natural width.
struct ColumnCells {
  ValueKind kind = ValueKind::Int;
  bool wide = false;                // Int: values need 64 bits
  std::vector<std::int32_t> ints;   // Int, not wide
  std::vector<std::int64_t> wides;  // Int, wide
  std::vector<float> reals;         // Float: the stored single
  std::vector<std::uint64_t> texts; // Str: offset in `pool` | byte length << 32
  std::string pool;                 // Str: the column's texts, a repeated long string once

  std::int64_t int_at(std::size_t row) const { return wide ? wides[row] : ints[row]; }
  double real_at(std::size_t row) const { return reals[row]; }
  std::string_view text_at(std::size_t row) const {
    return std::string_view(pool).substr(texts[row] & 0xFFFFFFFFu, texts[row] >> 32);
  }
  // The memory the cells hold.
  std::size_t bytes() const;
};

struct Table {
  std::string name;        // long name from the metadata, else the short name
  std::string short_name;
  std::vector<FieldDesc> fields;
  // The fields' names one after another, made once for the whole table (a table may have
  // hundreds of fields): their views stay put when the table moves.
  std::unique_ptr<char[]> field_names;
  // (long field name, column) in byte order of the names, one entry per name: the later
  // descriptor wins. The names are views of `field_names`.
  std::vector<std::pair<std::string_view, std::size_t>> columns;
  std::size_t row_count = 0;
  std::uint32_t flags = 0;
  std::uint32_t record_size = 0;
  std::uint32_t used_bits = 0;
  std::uint32_t blob_len = 0;
  std::uint16_t n_rec = 0;
  std::uint16_t n_valid = 0;

  // What the cells are decoded from, inside the database's bytes.
  ByteView records;
  ByteView blob;
  std::optional<HuffmanTree> tree;  // when long strings are Huffman-coded
  std::vector<std::uint16_t> record_of_row;  // empty when every record read is a row
  // Set when the table was let go after its save was read: it was checked whole, but none
  // of its columns or cells can be read (a fault).
  bool let_go = false;

  // The cell of `row` and `column`; both must be in range (a fault otherwise).
  Value cell(std::size_t row, std::size_t column) const;
  // The cells of `column` (in range), decoded on first use; safe from several threads.
  const ColumnCells& column_cells(std::size_t column) const;
  // The memory held by the columns decoded so far.
  std::size_t decoded_bytes() const;

  struct DecodedColumn {
    std::once_flag once;
    ColumnCells cells;
  };
  std::unique_ptr<DecodedColumn[]> decoded;  // one per field
};

struct Database {
  std::vector<std::string> short_names;  // index order, duplicates kept
  StringMap<Table> tables;               // by short name
  StringMap<std::string> long_to_short;
  std::shared_ptr<const void> storage;   // holds the bytes the tables decode from, when it owns them
};

// No database may declare more cells (records to read x fields, over all its tables) than
// this: many times a whole career's, and far below what would exhaust memory.
inline constexpr std::uint64_t kDatabaseCellLimit = std::uint64_t{1} << 26;

// Where the tables of a database lie, from its header and index.
struct T3dbLayout {
  std::uint64_t length = 0;              // the database's length
  std::vector<std::string> short_names;  // index order, duplicates kept
  struct Place {
    std::string short_name;
    std::uint64_t start = 0;  // from the database's start
    std::uint64_t end = 0;    // the next table's start, or the database's end
  };
  std::vector<Place> tables;  // by start; equal starts in index order
};

// How many of a database's first bytes its layout is read from: its 24 header bytes, then
// (once `header` holds them) up to the end of its index.
std::uint64_t t3db_head_length(ByteView header);
// The layout of a database in a buffer of `buffer_len` bytes whose first bytes are `head`
// (t3db_head_length of them, or all there are); every check of the header and index.
std::expected<T3dbLayout, SaveError> read_t3db_layout(ByteView head, std::uint64_t buffer_len);

// The bytes of one table of a database, and which parsed tables a Database keeps.
using TableBytes = std::function<std::expected<ByteView, SaveError>(const T3dbLayout::Place&)>;
using KeepTable = std::function<bool(const Table&)>;
// Parses and checks every table in layout order, keeping those `keep` takes (all without it).
// The kept tables read their cells from the bytes `table_bytes` gave for them, which must
// outlive the Database.
std::expected<Database, SaveError> parse_t3db_tables(const T3dbLayout& layout, const TableBytes& table_bytes,
                                                     const TableMetaSet* metadata, const KeepTable& keep);

// Parses one database of `bytes` (bytes past its declared length are ignored), which must
// outlive the Database unless `storage` holds them. With no metadata every name stays short
// and every base is 0.
std::expected<Database, SaveError> parse_t3db_in(ByteView bytes, std::shared_ptr<const void> storage,
                                                 const TableMetaSet* metadata);
// The same over a copy of `bytes`, which the Database keeps.
std::expected<Database, SaveError> parse_t3db(ByteView bytes, const TableMetaSet* metadata);
// One table of `bytes`, which must outlive it.
std::expected<Table, SaveError> parse_t3db_table(std::string_view short_name, ByteView bytes,
                                                 const TableMetaSet* metadata);

// A long table name is mapped to its short name first; any other name is taken as short.
const Table* find_table(const Database& db, std::string_view name);
std::optional<std::size_t> column_index(const Table& table, std::string_view field);
// The cell of `row` in the named column, or none without such a column. `row` must be below
// row_count (a fault otherwise).
std::optional<Value> row_value(const Table& table, std::size_t row, std::string_view field);
// The integer of the cell of `row` in `column`; none without the column or for a cell that is
// not an Int.
std::optional<std::int64_t> int_cell(const Table& table, std::size_t row,
                                     std::optional<std::size_t> column);

// Each byte becomes the character with the same code point, as UTF-8.
std::string latin1_to_string(ByteView bytes);

}  // namespace vnk::save
