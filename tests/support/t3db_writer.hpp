// Writes t3db databases for tests: tables given byte for byte (to build broken ones) or as
// typed rows (records bit-packed, strings plain or Huffman-coded), with correct CRCs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vnk::test {

// CRC-32/MPEG-2 computed bit by bit, independently of the reader's table-driven one.
std::uint32_t crc32_mpeg2_bitwise(std::string_view bytes);

void put_u16le(std::string& out, std::size_t at, std::uint16_t v);
void put_u32le(std::string& out, std::size_t at, std::uint32_t v);
void append_u32le(std::string& out, std::uint32_t v);

struct FieldDef {
  std::string short_name;  // 4 bytes
  std::uint32_t type = 3;
  std::uint32_t bit_offset = 0;
  std::uint32_t depth = 0;
};

// A table given byte for byte.
struct RawTable {
  std::string short_name;
  std::uint32_t flags = 0;
  std::uint32_t record_size = 0;
  std::uint32_t used_bits = 0;
  std::optional<std::uint32_t> blob_len;  // default: blob.size()
  std::uint16_t n_rec = 0;
  std::uint16_t n_valid = 0;
  std::vector<FieldDef> fields;
  std::optional<std::uint8_t> field_count;  // default: fields.size()
  std::string records;
  std::string blob;
  std::string trailer;  // bytes between the blob and the data CRC
};

// Header, header CRC, descriptors, records, blob, trailer and data CRC.
std::string table_bytes(const RawTable& table);

struct IndexEntry {
  std::string short_name;
  std::uint32_t offset = 0;
};
// A database of the given index over `table_data`, with its header and index CRCs.
std::string database_bytes(const std::vector<IndexEntry>& index, std::string_view table_data);
// The tables one after another, indexed in the given order.
std::string database_bytes(const std::vector<RawTable>& tables);
// `count` tables named `<prefix><n>` of 65,535 zeroed records of 255 one-bit fields: each
// within the per-table bound, together many cells for a small file.
std::vector<RawTable> one_bit_tables(int count, std::string_view prefix);

// A typed cell: an integer as stored (before the field's base), a single float, or a text.
using CellValue = std::variant<std::uint64_t, float, std::string>;

struct ColumnDef {
  std::string short_name;
  std::uint32_t type = 3;  // 0 inline text, 3 integer, 4 float, 13/14 long text (1/2-byte prefix)
  std::uint32_t depth = 0; // bits; for inline text a multiple of 8
};

struct TableDef {
  std::string short_name;
  std::vector<ColumnDef> columns;
  std::vector<std::vector<CellValue>> rows;
  bool huffman = false;          // long texts Huffman-coded
  std::set<std::size_t> skipped; // rows written with their skip bit set
};

// Fields packed in column order from bit 0; long texts interned in the blob, the empty text
// written as offset 0xFFFFFFFF.
RawTable build_table(const TableDef& def);
std::string write_t3db(const std::vector<TableDef>& tables);

}  // namespace vnk::test
