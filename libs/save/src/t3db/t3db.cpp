#include "t3db/t3db.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "error_texts.hpp"
#include "career/row_pieces.hpp"
#include "t3db/table_decoder.hpp"
#include "vnk/save/crc.hpp"

namespace vnk::save {

namespace {

// The database header (FORMAT.md, "t3db database").
constexpr std::size_t kDbHeaderLen = 24;
constexpr std::size_t kDbTableCountAt = 16;
constexpr std::size_t kDbHeaderCrcAt = 20;  // over bytes 0..19
constexpr std::size_t kIndexAt = 24;        // entries of 8 bytes, then the index CRC
constexpr std::size_t kIndexEntryLen = 8;

// The table header (FORMAT.md, "Table").
constexpr std::size_t kTableFlagsAt = 0;
constexpr std::size_t kRecordSizeAt = 4;
constexpr std::size_t kUsedBitsAt = 8;
constexpr std::size_t kBlobLenAt = 12;
constexpr std::size_t kRecordCountAt = 16;
constexpr std::size_t kValidCountAt = 18;
constexpr std::size_t kFieldCountAt = 24;
constexpr std::size_t kTableHeaderCrcAt = 32;  // over bytes 0..31
constexpr std::size_t kDescriptorsAt = 36;
constexpr std::size_t kDescriptorLen = 16;
constexpr std::size_t kTableMinLen = 40;       // the header and the trailing data CRC

constexpr std::uint32_t kHuffmanFlag = 0x40;
// A table may decode to at most this many cells per byte of its bytes: every real field holds
// at least one bit of a record.
constexpr std::uint64_t kCellsPerTableByte = 8;
// Decoded text of a table may reach this many bytes per byte of the table, plus a margin, and
// never more than kTextCeiling.
constexpr std::uint64_t kTextPerTableByte = 16;
constexpr std::uint64_t kTextMargin = 64 * 1024;
constexpr std::uint64_t kTextCeiling = 256u * 1024 * 1024;

// The stored CRC of `covered` matches, else the error that `mismatch` makes of both values.
template <class Mismatch>
std::optional<SaveError> crc_fault(ByteView covered, std::uint32_t stored, Mismatch mismatch) {
  const std::uint32_t computed = crc32_mpeg2(covered);
  if (computed != stored) return mismatch(stored, computed);
  return std::nullopt;
}

// The descriptors of `field_count` fields, named from the table's metadata when it has some.
void read_descriptors(Table& t, ByteView bytes, std::uint64_t field_count, const RawTableMeta* tmeta) {
  const core::ByteReader in(bytes);
  t.fields.reserve(field_count);
  std::size_t names_len = 0;
  for (std::uint64_t i = 0; i < field_count; ++i) {
    const std::size_t at = kDescriptorsAt + kDescriptorLen * i;
    FieldDesc d;
    d.field_type = in.u32_at(at);
    d.bit_offset = in.u32_at(at + 4);
    d.short_name = latin1_to_string(bytes.subspan(at + 8, 4));
    d.depth = in.u32_at(at + 12);
    // Until the store below is made, a name from the metadata is a view of it, and a field
    // the metadata does not name has none (its short name is taken then).
    if (tmeta) {
      if (const RawFieldMeta* f = find_field_meta(*tmeta, in.u32_at(at + 8), d.short_name)) {
        d.name = f->name;
        d.rangelow = f->rangelow;
      }
    }
    names_len += d.name.data() ? d.name.size() : d.short_name.size();
    t.fields.push_back(std::move(d));
  }
  // The names go into the table's own store.
  t.field_names = std::make_unique_for_overwrite<char[]>(names_len);
  char* next = t.field_names.get();
  for (FieldDesc& d : t.fields) {
    if (!d.name.data()) d.name = d.short_name;
    std::copy(d.name.begin(), d.name.end(), next);
    d.name = std::string_view(next, d.name.size());
    next += d.name.size();
  }
  // Made once the fields are all in place (reserved above, so none moved).
  t.columns.reserve(t.fields.size());
  for (std::size_t i = 0; i < t.fields.size(); ++i) t.columns.emplace_back(t.fields[i].name, i);
  std::stable_sort(t.columns.begin(), t.columns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Of equal names the last, the later descriptor, is kept.
  const auto kept = std::unique(t.columns.rbegin(), t.columns.rend(),
                                [](const auto& a, const auto& b) { return a.first == b.first; });
  t.columns.erase(t.columns.begin(), kept.base());
}

}  // namespace

std::expected<Table, SaveError> parse_t3db_table(std::string_view short_name, ByteView bytes,
                                                 const TableMetaSet* metadata) {
  const core::ByteReader in(bytes);
  const std::uint64_t len = bytes.size();
  if (len < kTableMinLen) return std::unexpected(texts::table_too_short(short_name, len));
  if (auto fault = crc_fault(bytes.first(kTableHeaderCrcAt), in.u32_at(kTableHeaderCrcAt),
                             [&](auto s, auto c) { return texts::table_header_crc(short_name, s, c); })) {
    return std::unexpected(*fault);
  }
  if (auto fault = crc_fault(bytes.subspan(kDescriptorsAt, len - kTableMinLen), in.u32_at(len - 4),
                             [&](auto s, auto c) { return texts::table_data_crc(short_name, s, c); })) {
    return std::unexpected(*fault);
  }

  Table t;
  t.short_name = std::string(short_name);
  const RawTableMeta* tmeta = metadata ? find_table_meta(*metadata, short_name) : nullptr;
  t.name = tmeta ? tmeta->name : t.short_name;
  t.flags = in.u32_at(kTableFlagsAt);
  t.record_size = in.u32_at(kRecordSizeAt);
  t.used_bits = in.u32_at(kUsedBitsAt);
  t.blob_len = in.u32_at(kBlobLenAt);
  t.n_rec = in.u16_at(kRecordCountAt);
  t.n_valid = in.u16_at(kValidCountAt);
  const std::uint64_t field_count = bytes[kFieldCountAt];

  const std::uint64_t records_at = kDescriptorsAt + kDescriptorLen * field_count;
  if (records_at > len - 4) return std::unexpected(texts::descriptors_truncated(short_name));
  read_descriptors(t, bytes, field_count, tmeta);

  if (t.n_valid > t.n_rec) return std::unexpected(texts::more_valid_than_stored());
  const std::uint64_t records_len = std::uint64_t{t.record_size} * t.n_rec;
  if (records_at + records_len + t.blob_len > len - 4) return std::unexpected(texts::records_truncated(short_name));
  if (std::uint64_t{t.n_valid} * field_count > kCellsPerTableByte * len) {
    return std::unexpected(texts::table_cells_beyond_bytes(short_name));
  }
  t.records = bytes.subspan(records_at, records_len);
  t.blob = bytes.subspan(records_at + records_len, t.blob_len);

  if ((t.flags & kHuffmanFlag) && t.blob_len != 0) {
    auto built = build_huffman_tree(t.blob);
    if (!built) return std::unexpected(built.error());
    t.tree = std::move(*built);
  }

  const std::uint64_t text_budget = std::min(kTextPerTableByte * len + kTextMargin, kTextCeiling);
  if (auto ok = check_table_rows(t, text_budget); !ok) return std::unexpected(ok.error());
  t.decoded = std::make_unique<Table::DecodedColumn[]>(t.fields.size());
  return t;
}

std::uint64_t t3db_head_length(ByteView header) {
  if (header.size() < kDbHeaderLen) return kDbHeaderLen;
  return kIndexAt + kIndexEntryLen * std::uint64_t{core::ByteReader(header).u32_at(kDbTableCountAt)} + 4;
}

std::expected<T3dbLayout, SaveError> read_t3db_layout(ByteView head, std::uint64_t buffer_len) {
  const core::ByteReader in(head);
  if (buffer_len < kDbHeaderLen) return std::unexpected(texts::database_header_truncated());
  if (in.u32_at(0) != kT3dbMagic) return std::unexpected(texts::database_magic_missing());
  const std::uint64_t file_len = in.u32_at(kT3dbLengthAt);
  if (file_len < kDbHeaderLen || file_len > buffer_len) {
    return std::unexpected(texts::database_length_beyond_buffer(file_len, buffer_len));
  }
  if (auto fault = crc_fault(head.first(kDbHeaderCrcAt), in.u32_at(kDbHeaderCrcAt), texts::database_header_crc)) {
    return std::unexpected(*fault);
  }
  const std::uint64_t n = in.u32_at(kDbTableCountAt);
  const std::uint64_t index_len = kIndexEntryLen * n;
  const std::uint64_t data_at = kIndexAt + index_len + 4;
  if (data_at > file_len) return std::unexpected(texts::index_truncated());
  if (auto fault = crc_fault(head.subspan(kIndexAt, index_len), in.u32_at(kIndexAt + index_len), texts::index_crc)) {
    return std::unexpected(*fault);
  }
  T3dbLayout out;
  out.length = file_len;
  out.short_names.reserve(n);
  out.tables.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::size_t at = kIndexAt + kIndexEntryLen * i;
    std::string name = latin1_to_string(head.subspan(at, 4));
    const std::uint32_t offset = in.u32_at(at + 4);
    if (data_at + offset > file_len) return std::unexpected(texts::table_offset_beyond_database(name, offset));
    out.short_names.push_back(name);
    out.tables.push_back({std::move(name), data_at + offset, 0});
  }
  std::stable_sort(out.tables.begin(), out.tables.end(),
                   [](const T3dbLayout::Place& a, const T3dbLayout::Place& b) { return a.start < b.start; });
  for (std::size_t i = 0; i < out.tables.size(); ++i) {
    out.tables[i].end = i + 1 < out.tables.size() ? out.tables[i + 1].start : file_len;
  }
  return out;
}

namespace {

using ParsedTable = std::expected<Table, SaveError>;

// Tables of a database at hand are parsed on several threads once their work comes to this
// many bytes' worth. A table's work is its bytes and, for each of its fields, about as much
// as this many bytes (a field's descriptor is named, looked up and planned): a database of
// many narrow tables with hundreds of fields each is split as one of a few long tables is.
constexpr std::size_t kBytesPerPiece = std::size_t{1} << 20;
constexpr std::uint64_t kBytesPerField = 2048;

// Adds the next table in layout order, or gives its fault: its own, else the database's
// cells passing the limit with it.
std::expected<void, SaveError> add_table(Database& out, std::uint64_t& cells, const T3dbLayout::Place& place,
                                         ParsedTable table, const KeepTable& keep) {
  if (!table) return std::unexpected(std::move(table.error()));
  cells += std::uint64_t{table->n_valid} * table->fields.size();
  if (cells > kDatabaseCellLimit) return std::unexpected(texts::database_cells_beyond_limit(kDatabaseCellLimit));
  out.long_to_short.insert_or_assign(table->name, place.short_name);
  if (!keep || keep(*table)) out.tables.insert_or_assign(place.short_name, std::move(*table));
  return {};
}

// How many of the tables, in layout order, can matter to the result: up to the one whose
// header takes the database past the cells limit. A table read on from there would only be
// dropped. A header too short to say counts no cells (its table fails to parse).
std::size_t tables_to_parse(ByteView db, const std::vector<T3dbLayout::Place>& places) {
  std::uint64_t cells = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const T3dbLayout::Place& p = places[i];
    if (p.end - p.start < kTableMinLen) continue;
    cells += std::uint64_t{core::ByteReader(db).u16_at(p.start + kValidCountAt)} * db[p.start + kFieldCountAt];
    if (cells > kDatabaseCellLimit) return i + 1;
  }
  return places.size();
}

// The first `count` tables parsed in consecutive runs of about equal work on several
// threads, the runs in layout order; a run ends at its first fault.
std::vector<std::vector<ParsedTable>> parse_in_pieces(ByteView db, const std::vector<T3dbLayout::Place>& places,
                                                      std::size_t count, const TableMetaSet* metadata) {
  if (count == 0) return {};
  // Where each table's work ends, counted from the first table's start; a header too short to
  // say counts no fields.
  std::vector<std::uint64_t> work_end(count);
  std::uint64_t work = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const T3dbLayout::Place& p = places[i];
    work += p.end - p.start;
    if (p.end - p.start >= kTableMinLen) work += kBytesPerField * db[p.start + kFieldCountAt];
    work_end[i] = work;
  }
  // A table goes to the run its work's middle falls in; the middles rise with the layout.
  const auto middle = [&](std::size_t i) { return ((i == 0 ? 0 : work_end[i - 1]) + work_end[i]) / 2; };
  return in_row_pieces(static_cast<std::size_t>(work) + 1, kBytesPerPiece, [&](std::size_t begin, std::size_t end) {
    std::vector<ParsedTable> run;
    std::size_t i = 0;
    while (i < count && middle(i) < begin) ++i;
    for (; i < count && middle(i) < end; ++i) {
      const T3dbLayout::Place& p = places[i];
      run.push_back(parse_t3db_table(p.short_name, db.subspan(p.start, p.end - p.start), metadata));
      if (!run.back()) break;
    }
    return run;
  });
}

}  // namespace

std::expected<Database, SaveError> parse_t3db_tables(const T3dbLayout& layout, const TableBytes& table_bytes,
                                                     const TableMetaSet* metadata, const KeepTable& keep) {
  Database out;
  out.short_names = layout.short_names;
  std::uint64_t cells = 0;
  for (const T3dbLayout::Place& place : layout.tables) {
    auto bytes = table_bytes(place);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto ok = add_table(out, cells, place, parse_t3db_table(place.short_name, *bytes, metadata), keep); !ok) {
      return std::unexpected(ok.error());
    }
  }
  return out;
}

std::expected<Database, SaveError> parse_t3db_in(ByteView bytes, std::shared_ptr<const void> storage,
                                                 const TableMetaSet* metadata) {
  auto layout = read_t3db_layout(bytes, bytes.size());
  if (!layout) return std::unexpected(layout.error());
  const ByteView db = bytes.first(layout->length);
  const std::vector<T3dbLayout::Place>& places = layout->tables;
  std::vector<std::vector<ParsedTable>> pieces = parse_in_pieces(db, places, tables_to_parse(db, places), metadata);
  Database out;
  out.short_names = layout->short_names;
  std::uint64_t cells = 0;
  std::size_t i = 0;
  for (std::vector<ParsedTable>& piece : pieces) {
    for (ParsedTable& table : piece) {
      if (auto ok = add_table(out, cells, places[i++], std::move(table), nullptr); !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  out.storage = std::move(storage);
  return out;
}

std::expected<Database, SaveError> parse_t3db(ByteView bytes, const TableMetaSet* metadata) {
  auto copy = std::make_shared<const Bytes>(bytes.begin(), bytes.end());
  const ByteView view(*copy);
  return parse_t3db_in(view, std::move(copy), metadata);
}

}  // namespace vnk::save
