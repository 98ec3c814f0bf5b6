/*
 * Checks the t3db reader from its smallest parts upwards: the CRC, bit reads, inline and Huffman
 * strings, then whole databases. Database bytes come from a RawTable, whose counts, sizes and
 * flags can be set to disagree with its contents, or from a TableDef that the test writer lays
 * out. parse_t3db reads them, and the tests compare cells, names and row counts, or the exact
 * error text. CRCs guard the header, the index and each table, so a test that edits finished bytes
 * either expects a CRC error or must first restore the CRC concerned.
 */
#include "t3db/t3db.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "t3db/bits.hpp"
#include "error_texts.hpp"
#include "t3db/huffman.hpp"
#include "support/t3db_writer.hpp"
#include "test_util.hpp"
#include "vnk/save/crc.hpp"

namespace vnk::save {
namespace {

using test::ColumnDef;
using test::FieldDef;
using test::RawTable;
using test::TableDef;
using testing::bytes_of;

// One table of two 8-bit integers per record: records 05 and 06.
RawTable small_table(std::string name = "TblA") {
  RawTable t;
  t.short_name = std::move(name);
  t.record_size = 1;
  // The 8 used bits fill the one-byte record, which leaves no spare bit that could mark a record
  // as skipped.
  t.used_bits = 8;
  t.n_rec = t.n_valid = 2;
  // The values are name, type, bit offset and depth in bits; type 3 is an integer.
  t.fields = {{"fInt", 3, 0, 8}};
  t.records = std::string("\x05\x06", 2);
  return t;
}

// The CRC at byte 20 covers bytes 0 to 19. Call this last, after editing a header field, so that
// the edited field is the only thing wrong with the header.
void fix_header_crc(std::string& db) {
  test::put_u32le(db, 20, test::crc32_mpeg2_bitwise(std::string_view(db).substr(0, 20)));
}

// Builds the text through SaveError itself, so the cases below don't repeat its wording.
// `expected` is the CRC stored in the file and `actual` the one computed from the bytes.
std::string crc_text(std::string_view what, std::uint32_t expected, std::uint32_t actual) {
  return SaveError::crc(std::string(what), expected, actual).message();
}

std::uint32_t u32_at(const std::string& s, std::size_t at) { return core::ByteReader(bytes_of(s)).u32_at(at); }
std::uint32_t crc_of(const std::string& s, std::size_t from, std::size_t len) {
  return test::crc32_mpeg2_bitwise(std::string_view(s).substr(from, len));
}

// Success becomes the word "parsed", so one string comparison covers both outcomes and an
// unexpected success shows up as a readable mismatch.
std::string parse_error(const std::string& db) {
  auto r = parse_t3db(bytes_of(db), nullptr);
  return r ? std::string("parsed") : r.error().message();
}

TEST(T3dbCrc, CheckValueAndAgreementWithBitwiseCrc) {
  // 0x0376E6E7 is the published check value of CRC-32/MPEG-2 for these nine digits, so it anchors
  // the result independently of the bitwise helper.
  EXPECT_EQ(crc32_mpeg2(bytes_of("123456789")), 0x0376E6E7u);
  std::string data;
  // i * 37 alone would repeat every 256 bytes. The i >> 7 term makes bytes 256 apart differ by 2,
  // so reading the wrong block changes the CRC.
  for (int i = 0; i < 1200; ++i) data.push_back(static_cast<char>(i * 37 + 11 + (i >> 7)));
  // Every length past a few 64-byte blocks, then longer ones, from every start within a 16-byte block.
  for (std::size_t from = 0; from < 17; ++from) {
    for (std::size_t len = 0; from + len <= data.size(); len += len < 300 ? 1 : 37) {
      const std::string piece = data.substr(from, len);
      // The fast CRC runs on a subspan of `data`, not on the copy in `piece`, so that the start
      // address really moves with `from`.
      ASSERT_EQ(crc32_mpeg2(bytes_of(data).subspan(from, len)), test::crc32_mpeg2_bitwise(piece))
          << "from " << from << ", length " << len;
    }
  }
}

TEST(T3dbBits, VectorsOfTheFormat) {
  const std::string rec("\xC0\x07", 2);
  // Read little-endian, C0 07 is 0x07C0, with bits 6 to 10 set. Five bits from bit 6 therefore
  // give 31, and two bits from bit 7 give 3.
  EXPECT_EQ(read_bits(bytes_of(rec), 6, 5).value(), 31u);
  EXPECT_EQ(read_bits(bytes_of(rec), 7, 2).value(), 3u);
  EXPECT_EQ(read_bits(bytes_of(rec), 16, 0).value(), 0u);  // width 0 reads nothing
  const std::string nine("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9);
  // 64 bits from bit 3 end at bit 67, so the value touches all nine bytes and cannot come from a
  // single 8-byte load.
  EXPECT_EQ(read_bits(bytes_of(nine), 3, 64).value(), ~std::uint64_t{0});
  // The record holds only 16 bits, yet the width is what gets reported: the limit of 64 is checked
  // before the range.
  EXPECT_EQ(read_bits(bytes_of(rec), 0, 65).error().message(),
            "định dạng file không hợp lệ: độ rộng trường số > 64 bit");
  // Bits 10 to 16 are asked for, and the last bit of two bytes is 15, so one bit too many is
  // enough to fail.
  EXPECT_EQ(read_bits(bytes_of(rec), 10, 7).error().message(),
            "dữ liệu bị cắt cụt (đọc 7 bit tại bit 10 vượt rec 2 bytes)");
}

TEST(T3dbStrings, InlineStrings) {
  const std::string rec("ab\0cd\xFF", 6);
  // The field covers all 48 bits, but the text ends at the first 0 byte.
  EXPECT_EQ(read_inline_string(bytes_of(rec), 0, 48).value(), "ab");
  EXPECT_EQ(read_inline_string(bytes_of(rec), 24, 16).value(), "cd");       // no 0 byte: all bytes
  EXPECT_EQ(read_inline_string(bytes_of(rec), 40, 8).value(), "\xEF\xBF\xBD");  // U+FFFD
  EXPECT_EQ(read_inline_string(bytes_of(rec), 0, 0).value(), "");
  // Unaligned: "a" shifted up by 4 bits.
  const std::string shifted("\x10\x06", 2);
  // 'a' is 0x61, and 0x61 << 4 is 0x0610, stored low byte first as 10 06.
  EXPECT_EQ(read_inline_string(bytes_of(shifted), 4, 8).value(), "a");
  // Every unaligned start, with and without a 0 byte inside.
  for (const std::string text : {std::string("ab\0cd", 5), std::string("\x01\xFE\x80\x7F\xFF", 5)}) {
    std::uint64_t value = 0;
    // Packs the five bytes with the first one lowest, the order in which a record stores them.
    for (std::size_t i = 0; i < text.size(); ++i) value |= std::uint64_t{static_cast<std::uint8_t>(text[i])} << (8 * i);
    for (unsigned shift = 1; shift < 8; ++shift) {
      // Five bytes shifted by up to 7 bits need 47 bits, so six bytes are enough for each shift.
      std::string shifted_rec(6, '\0');
      for (std::size_t i = 0; i < 6; ++i) shifted_rec[i] = static_cast<char>((value << shift) >> (8 * i));
      std::string scratch;
      const std::string_view raw = inline_bytes(reinterpret_cast<const std::uint8_t*>(shifted_rec.data()), shift, 40, scratch);
      // inline_bytes returns the raw bytes: 0xFF and 0x80 come back unchanged, without the U+FFFD
      // replacement that read_inline_string makes. For the text without a 0 byte, find gives npos
      // and substr keeps it whole.
      EXPECT_EQ(raw, text.substr(0, text.find('\0'))) << shift;
    }
  }
  EXPECT_EQ(read_inline_string(bytes_of(rec), 0, 12).error().message(),
            "định dạng file không hợp lệ: chuỗi inline có depth không chia hết cho 8");
  // 48 bits from bit 8 would end at bit 56 of a 48-bit record.
  EXPECT_EQ(read_inline_string(bytes_of(rec), 8, 48).error().message(),
            "dữ liệu bị cắt cụt (đọc chuỗi 48 bit tại bit 8)");
}

TEST(T3dbStrings, HuffmanVectorOfTheFormat) {
  // Each tree node takes four bytes, a pair for bit 0 and a pair for bit 1. A pair starting with 0
  // is a leaf holding a character; otherwise its first byte is the index of the next node. Here a
  // is 0, b is 10 and c is 11. After the 8 tree bytes come the length 3 and the stream 0x58 =
  // 01011000, read from the top bit: 0, 10, 11 gives "abc", and the last three bits stay unused.
  const std::string blob("\x00\x61\x01\x00\x00\x62\x00\x63\x03\x58", 10);
  auto tree = build_huffman_tree(bytes_of(blob));
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(tree->tree_bytes(), 8u);
  EXPECT_EQ(decode_huffman_string(*tree, bytes_of(blob), 8, 1).value(), "abc");
  // A two-byte length at offset 9 would need byte 10, one past the end of the blob.
  EXPECT_EQ(read_long_string_len(bytes_of(blob), 9, 2).error().message(),
            "dữ liệu bị cắt cụt (string length at blob+9)");
  // Seven bytes asked for: the 8 bits of 0x58 give six, then the stream ends.
  const std::string cut("\x00\x61\x01\x00\x00\x62\x00\x63\x07\x58", 10);
  // The error names offset 10, the end of the blob, where the seventh character would have to
  // begin.
  EXPECT_EQ(decode_huffman_string(*tree, bytes_of(cut), 8, 1).error().message(),
            "dữ liệu bị cắt cụt (huffman stream tại offset 10)");
  EXPECT_EQ(build_huffman_tree(bytes_of(std::string("\x01\x00\x00", 3))).error().message(),
            "lỗi giải mã Huffman: blob quá ngắn cho cây Huffman");
  // Four bytes hold one node, so 0 is the only valid index and the link to node 2 must be refused.
  EXPECT_EQ(build_huffman_tree(bytes_of(std::string("\x00\x61\x02\x00", 4))).error().message(),
            "lỗi giải mã Huffman: chỉ số node Huffman vượt phạm vi blob: 2 >= 1");
}

// Every check of the reader, each failing exactly one way.
TEST(T3dbReader, CorruptionTable) {
  // Each case edits a fresh copy of this database, so it has to parse cleanly for a case's error
  // to come from its own edit.
  const std::string good = test::database_bytes({small_table()});
  ASSERT_EQ(parse_error(good), "parsed");
  // Tables start after the 24-byte header, 8 bytes per index entry and the 4-byte index CRC: 24 +
  // 8 + 4 = 36.
  const std::size_t table_at = 28 + 8;  // one index entry
  const std::string table = good.substr(table_at);
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  std::vector<Case> cases;

  // One byte less than the 24-byte header.
  cases.push_back({"short", good.substr(0, 23), "dữ liệu bị cắt cụt (t3db header)"});
  {
    std::string b = good;
    // The header CRC is left stale, and the signature error still comes out, so the signature is
    // checked before the CRC.
    b[3] = 0x09;
    cases.push_back({"magic", b, "định dạng file không hợp lệ: thiếu chữ ký DB\\0\\x08"});
  }
  {
    std::string b = good;
    // Bytes 8 to 11 hold the database length; one more than the buffer has is already too long.
    test::put_u32le(b, 8, static_cast<std::uint32_t>(b.size() + 1));
    fix_header_crc(b);
    cases.push_back({"length", b, fmt::format("dữ liệu bị cắt cụt (file_len={} > buffer {})", b.size() + 1, b.size())});
  }
  {
    std::string b = good;
    b[12] = 1;  // a byte covered by the header CRC but not read
    cases.push_back({"header crc", b, crc_text("t3db file header CRC", u32_at(b, 20), crc_of(b, 0, 20))});
  }
  {
    std::string b = good;
    // Bytes 16 to 19 hold the number of tables. 1000 entries would take 8000 bytes, far more than
    // this buffer.
    test::put_u32le(b, 16, 1000);
    fix_header_crc(b);
    cases.push_back({"index", b, "dữ liệu bị cắt cụt (t3db index)"});
  }
  {
    std::string b = good;
    // Byte 24 is the first byte of the only index entry, whose CRC follows it at byte 32.
    b[24] = 'X';
    cases.push_back({"index crc", b, crc_text("t3db index CRC", u32_at(b, 32), crc_of(b, 24, 8))});
  }
  // Offsets count from the first byte after the index CRC, so one more than the table's size lies
  // outside the data.
  cases.push_back({"offset past end", test::database_bytes({{"TblA", static_cast<std::uint32_t>(table.size() + 1)}}, table),
                   fmt::format("dữ liệu bị cắt cụt (table TblA offset {})", table.size() + 1)});
  // An offset exactly at the end passes the range check, and the table then fails for having no
  // bytes.
  cases.push_back({"offset at end", test::database_bytes({{"TblA", static_cast<std::uint32_t>(table.size())}}, table),
                   "dữ liệu bị cắt cụt (bảng TblA quá ngắn (0 bytes))"});
  // A table ends where the next one starts, so two equal offsets leave TblA empty.
  cases.push_back({"equal offsets", test::database_bytes({{"TblA", 0}, {"TblB", 0}}, table),
                   "dữ liệu bị cắt cụt (bảng TblA quá ngắn (0 bytes))"});
  {
    std::string b = good;
    // The first 32 bytes of a table are covered by the CRC at its byte 32, so the change at byte
    // 20 is caught there.
    b[table_at + 20] = 1;
    cases.push_back({"table header crc", b,
                     crc_text("TblA header CRC", u32_at(b, table_at + 32), crc_of(b, table_at, 32))});
  }
  {
    std::string b = good;
    b[b.size() - 5] ^= 1;  // the last record byte
    // The data CRC is the table's last 4 bytes. It covers everything after the 36-byte header,
    // hence the size minus 40.
    cases.push_back({"table data crc", b,
                     crc_text("TblA data CRC", u32_at(b, b.size() - 4), crc_of(b, table_at + 36, table.size() - 40))});
  }
  {
    RawTable t = small_table();
    // Three descriptors of 16 bytes need 48 bytes, but only 22 follow the table header: one
    // descriptor, two record bytes and the data CRC.
    t.field_count = 3;
    cases.push_back({"descriptors", test::database_bytes({t}), "dữ liệu bị cắt cụt (TblA field descriptors)"});
  }
  {
    RawTable t = small_table();
    t.n_valid = 3;
    cases.push_back({"n_valid", test::database_bytes({t}), "định dạng file không hợp lệ: nValid > nRec"});
  }
  {
    RawTable t = small_table();
    // The table claims one blob byte that isn't there.
    t.blob_len = 1;
    cases.push_back({"records/blob", test::database_bytes({t}), "dữ liệu bị cắt cụt (TblA records/blob)"});
  }
  {
    RawTable t = small_table();
    t.fields[0].type = 7;
    cases.push_back({"unknown type", test::database_bytes({t}), "kiểu trường không xác định 7 ở TblA.fInt"});
  }
  {
    RawTable t = small_table();
    t.fields[0].depth = 65;
    cases.push_back({"width", test::database_bytes({t}), "định dạng file không hợp lệ: độ rộng trường số > 64 bit"});
  }
  {
    RawTable t = small_table();
    t.fields = {{"fStr", 13, 0, 0}};
    t.record_size = 4;
    t.used_bits = 32;
    t.records = std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8);
    // Two records with the little-endian blob offsets 0 and 1. At offset 0 the length byte says 5
    // and only "ab" follows, so the first record already fails.
    t.blob = "\x05" "ab";
    cases.push_back({"string bytes past blob", test::database_bytes({t}), "dữ liệu bị cắt cụt (TblA.fStr tại blob+0)"});
    // Offset 3 is the end of the blob, where not even the length byte can be read.
    t.records = std::string("\x03\x00\x00\x00\x03\x00\x00\x00", 8);
    cases.push_back({"string prefix past blob", test::database_bytes({t}), "dữ liệu bị cắt cụt (string length at blob+3)"});
    // Flag 0x40 makes the blob begin with a Huffman tree. The records still point at offset 3, but
    // the tree's error is the one reported, because the tree is built before strings are read.
    t.flags = 0x40;
    t.blob = std::string("\x00\x61\x07\x00", 4);
    cases.push_back({"huffman index", test::database_bytes({t}),
                     "lỗi giải mã Huffman: chỉ số node Huffman vượt phạm vi blob: 7 >= 1"});
  }

  // EXPECT keeps the loop going after a mismatch, and the case name tells which check changed.
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.bytes), c.message) << c.name;
}

TEST(T3dbReader, EmptyIndexAndBytesPastTheDatabase) {
  std::string db = test::database_bytes({}, "");
  // The header's length does not count these bytes. A buffer longer than the database is accepted,
  // while a shorter one is an error.
  db += "trailing bytes";
  auto parsed = parse_t3db(bytes_of(db), nullptr);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->tables.empty());
  EXPECT_TRUE(parsed->short_names.empty());
}

TEST(T3dbReader, DecodesEveryFieldType) {
  TableDef def;
  def.short_name = "MIXd";
  // Each column is code, type and depth. Types 13 and 14 are long strings with a length of one and
  // two bytes, so the 300 characters below fit only type 14.
  def.columns = {{"i003", 3, 3},   {"flt4", 4, 0},  {"inl0", 0, 40},
                 {"lg13", 13, 0},  {"lg14", 14, 0}, {"dep0", 3, 0}};
  // "héll" takes five bytes in UTF-8 and fills the 40-bit field exactly, with no room for a
  // closing 0 byte.
  def.rows = {{std::uint64_t{5}, 1.5f, std::string("héll"), std::string("long one"), std::string(300, 'x'),
               std::uint64_t{0}},
              {std::uint64_t{7}, -2.25f, std::string("\xFF"), std::string(), std::string("long one"),
               std::uint64_t{0}}};
  // Plain and Huffman-coded long strings have to decode to the same cells.
  for (bool huffman : {false, true}) {
    def.huffman = huffman;
    const std::string bytes = test::write_t3db({def});
    auto db = parse_t3db(bytes_of(bytes), nullptr);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    const Table* t = find_table(*db, "MIXd");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->row_count, 2u);
    EXPECT_EQ(t->row_count * t->fields.size(), 12u);
    EXPECT_EQ(t->cell(0, 0), Value::integer(5));
    EXPECT_EQ(t->cell(0, 1), Value::real(1.5));
    EXPECT_EQ(t->cell(0, 2), Value::text("héll"));
    EXPECT_EQ(t->cell(0, 3), Value::text("long one"));
    EXPECT_EQ(t->cell(0, 4), Value::text(std::string(300, 'x')));
    // A field of depth 0 has no bits in the record and reads as 0.
    EXPECT_EQ(t->cell(0, 5), Value::integer(0));
    EXPECT_EQ(t->cell(1, 1), Value::real(-2.25));
    EXPECT_EQ(t->cell(1, 2), Value::text("\xEF\xBF\xBD"));
    EXPECT_EQ(t->cell(1, 3), Value::text(""));  // stored as offset 0xFFFFFFFF
    EXPECT_EQ(t->cell(1, 4), Value::text("long one"));
    EXPECT_EQ(row_value(*t, 1, "i003"), Value::integer(7));
    // An unknown field name gives no value, whereas a row past the end raises a fault, as the last
    // test shows.
    EXPECT_EQ(row_value(*t, 1, "none"), std::nullopt);
  }
}

TEST(T3dbReader, SkipBitAndValidRecords) {
  TableDef def;
  def.short_name = "SKIP";
  def.columns = {{"id__", 3, 8}};
  for (std::uint64_t i = 0; i < 4; ++i) def.rows.push_back({i + 10});
  def.skipped = {1};
  RawTable raw = test::build_table(def);
  // The skip mark needs a spare bit beyond the used ones; without it the rows expected below could
  // not come about.
  ASSERT_GT(raw.record_size * 8, raw.used_bits);
  raw.n_valid = 3;  // record 3 is stored but not read
  auto db = parse_t3db(bytes_of(test::database_bytes({raw})), nullptr);
  ASSERT_TRUE(db.has_value());
  const Table& t = db->tables.at("SKIP");
  // Of the ids 10 to 13, 11 is skipped and 13 lies past n_valid. The remaining rows are numbered
  // without gaps, so id 12 is row 1.
  ASSERT_EQ(t.row_count, 2u);
  EXPECT_EQ(t.cell(0, 0), Value::integer(10));
  EXPECT_EQ(t.cell(1, 0), Value::integer(12));

  // When record_size * 8 equals used_bits there is no skip bit, whatever the bytes hold.
  RawTable full = small_table();
  full.records = std::string("\xFF\xFF", 2);
  auto db2 = parse_t3db(bytes_of(test::database_bytes({full})), nullptr);
  ASSERT_TRUE(db2.has_value());
  EXPECT_EQ(db2->tables.at("TblA").row_count, 2u);

  // No valid record: no rows, but the fields and columns stay.
  RawTable none = small_table();
  none.n_valid = 0;
  none.fields[0].depth = 99;  // never read
  auto db3 = parse_t3db(bytes_of(test::database_bytes({none})), nullptr);
  ASSERT_TRUE(db3.has_value());
  EXPECT_EQ(db3->tables.at("TblA").row_count, 0u);
  EXPECT_EQ(column_index(db3->tables.at("TblA"), "fInt"), 0u);
}

TEST(T3dbReader, HuffmanFlagWithoutOrWithTinyBlob) {
  // Bit 0x40 with an empty blob: long strings are plain, and 0xFFFFFFFF is the empty text.
  RawTable t = small_table();
  t.flags = 0x40;
  t.fields = {{"fStr", 13, 0, 0}};
  t.record_size = 4;
  t.used_bits = 32;
  t.n_rec = t.n_valid = 1;
  t.records = std::string("\xFF\xFF\xFF\xFF", 4);
  auto ok = parse_t3db(bytes_of(test::database_bytes({t})), nullptr);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->tables.at("TblA").cell(0, 0), Value::text(""));
  t.records = std::string("\x00\x00\x00\x00", 4);
  // Only 0xFFFFFFFF means empty text; offset 0 is looked up, and an empty blob has no length byte
  // there.
  EXPECT_EQ(parse_error(test::database_bytes({t})), "dữ liệu bị cắt cụt (string length at blob+0)");

  // A blob of 1 to 3 bytes cannot hold a tree, even without a long-string field.
  RawTable tiny = small_table();
  tiny.flags = 0x40;
  tiny.blob = "abc";
  EXPECT_EQ(parse_error(test::database_bytes({tiny})), "lỗi giải mã Huffman: blob quá ngắn cho cây Huffman");
}

TEST(T3dbReader, MetadataNamesBasesAndLookups) {
  TableMetaSet built;
  built["TblA"].name = "alpha";
  built["TblA"].fields["fInt"] = {"amount", -3};
  built["TblA"].fields["fDup"] = {"amount", 0};
  // The same metadata as the program reads it, with a key no descriptor can name.
  const TableMetaSet read = parse_meta_json(
      R"({"TblA": {"name": "alpha", "fields": {"fInt": {"name": "amount", "rangelow": -3},
                                               "fDup": {"name": "amount", "rangelow": 0},
                                               "fInt5": {"name": "never", "rangelow": 9}}}})",
      "meta.json");
  // The set built by hand and the one parsed from JSON must lead to the same result.
  for (const TableMetaSet* meta : std::initializer_list<const TableMetaSet*>{&built, &read}) {
    RawTable a = small_table();
    // fDup reads the low 4 bits of the byte that fInt also covers, so fields may overlap. Both
    // have the long name "amount", which sets up the clash checked below.
    a.fields.push_back({"fDup", 3, 0, 4});
    RawTable b = small_table("TblB");
    auto db = parse_t3db(bytes_of(test::database_bytes({a, b})), meta);
    ASSERT_TRUE(db.has_value());
    EXPECT_EQ(db->short_names, (std::vector<std::string>{"TblA", "TblB"}));
    const Table* alpha = find_table(*db, "alpha");
    ASSERT_NE(alpha, nullptr);
    // The long and the short name lead to the same Table object, not to two copies.
    EXPECT_EQ(alpha, find_table(*db, "TblA"));
    EXPECT_EQ(alpha->name, "alpha");
    EXPECT_EQ(alpha->fields[0].name, "amount");
    // The metadata's base is added to the stored number: 5 + (-3) = 2.
    EXPECT_EQ(alpha->cell(0, 0), Value::integer(5 - 3));
    EXPECT_EQ(column_index(*alpha, "amount"), 1u);  // the later descriptor wins
    const Table* beta = find_table(*db, "TblB");
    ASSERT_NE(beta, nullptr);
    // TblB has no metadata, so its table and field keep their short names.
    EXPECT_EQ(beta->name, "TblB");
    EXPECT_EQ(column_index(*beta, "fInt"), 0u);
    EXPECT_EQ(find_table(*db, "nothing"), nullptr);
  }
}

TEST(T3dbReader, Latin1NamesAndWrappingBase) {
  // The metadata keys are UTF-8 (C3 A9 for é), while the database below stores Latin-1 (E9), so
  // names must be converted before the lookup. The literal is split before "de" because d and e
  // would otherwise be read as more digits of the \x escape.
  const TableMetaSet meta = parse_meta_json(
      "{\"T\xC3\xA9st\": {\"name\": \"latin\", \"fields\": {\"w\xC3\xAD" "de\": {\"name\": \"wide\", "
      "\"rangelow\": 9223372036854775807}}}}",
      "meta.json");
  RawTable t;
  t.short_name = std::string("T\xE9st", 4);
  t.record_size = 8;
  t.used_bits = 64;
  t.n_rec = t.n_valid = 1;
  t.fields = {{std::string("w\xED" "de", 4), 3, 0, 64}};
  t.records = std::string(8, '\xFF');
  auto db = parse_t3db(bytes_of(test::database_bytes({t})), &meta);
  ASSERT_TRUE(db.has_value());
  EXPECT_EQ(db->short_names[0], "T\xC3\xA9st");
  // 2^64 - 1 + (2^63 - 1) wraps to 2^63 - 2.
  EXPECT_EQ(find_table(*db, "latin")->cell(0, 0), Value::integer(std::numeric_limits<std::int64_t>::max() - 1));
}

TEST(T3dbReader, LaterTableOfTheSameNameWins) {
  RawTable first = small_table();
  RawTable second = small_table();
  second.records = std::string("\x09\x09", 2);
  auto db = parse_t3db(bytes_of(test::database_bytes({first, second})), nullptr);
  ASSERT_TRUE(db.has_value());
  // short_names keeps an entry for each table in the file, while the map holds only the later one
  // under the shared name.
  EXPECT_EQ(db->short_names.size(), 2u);
  EXPECT_EQ(db->tables.at("TblA").cell(0, 0), Value::integer(9));
}

// A table may not decode to more cells than 8 per byte of its own bytes.
TEST(T3dbReader, CellBoundBothSides) {
  RawTable t;
  t.short_name = "ZERO";
  // Records of no bytes with a field of no bits let the row count grow without adding to the file,
  // so only the cell bound stops it.
  t.record_size = 0;
  t.fields = {{"d000", 3, 0, 0}};
  // Header, one descriptor and data CRC make 56 bytes, so 448 cells are allowed and 449 are
  // refused.
  const std::size_t len = 36 + 16 + 4;
  t.n_rec = t.n_valid = static_cast<std::uint16_t>(8 * len);
  auto at_bound = parse_t3db(bytes_of(test::database_bytes({t})), nullptr);
  ASSERT_TRUE(at_bound.has_value());
  EXPECT_EQ(at_bound->tables.at("ZERO").row_count, 8 * len);
  t.n_rec = t.n_valid = static_cast<std::uint16_t>(8 * len + 1);
  EXPECT_EQ(parse_error(test::database_bytes({t})),
            "định dạng file không hợp lệ: bảng ZERO có nhiều ô hơn dung lượng dữ liệu của nó");
}

// Many records naming one long string cannot multiply it: it is stored once.
TEST(T3dbReader, RepeatedLongStringsAreStoredOnce) {
  RawTable t;
  t.short_name = "REPT";
  t.record_size = 4;
  t.used_bits = 32;
  t.n_rec = t.n_valid = 60000;
  t.fields = {{"text", 14, 0, 0}};
  t.records = std::string(4 * 60000, '\0');  // every record points at blob offset 0
  // The two-byte length FF FF is 65535, the longest text this prefix can announce. A copy for each
  // of the 60000 records would take about 3.9 GB.
  t.blob = std::string("\xFF\xFF", 2) + std::string(65535, 'z');
  auto db = parse_t3db(bytes_of(test::database_bytes({t})), nullptr);
  ASSERT_TRUE(db.has_value());
  const Table& table = db->tables.at("REPT");
  EXPECT_EQ(table.column_cells(0).pool.size(), 65535u);
  EXPECT_EQ(table.cell(59999, 0), Value::text(std::string(65535, 'z')));
}

// Overlapping inline strings could decode to far more text than the table holds.
TEST(T3dbReader, DecodedTextIsBoundedByTheTableSize) {
  RawTable t;
  t.short_name = "OVER";
  t.record_size = 255;
  t.used_bits = 255 * 8;
  t.n_rec = t.n_valid = 30;
  // Each of the 255 fields covers the whole record, so 30 records would give 255 * 255 * 30 =
  // 1,950,750 bytes of text from 7650 record bytes. The 7650 cells stay below the cell bound, so
  // it is the text limit that fails.
  for (int i = 0; i < 255; ++i) t.fields.push_back({fmt::format("s{:03}", i), 0, 0, 255 * 8});
  t.records = std::string(255 * 30, 'q');
  EXPECT_EQ(parse_error(test::database_bytes({t})),
            "định dạng file không hợp lệ: văn bản của bảng OVER vượt quá dung lượng dữ liệu của nó");
}

// A large database is parsed on several threads, yet its error is the one of its first faulty
// table, or the cells limit when a table takes it past that limit before any fault.
TEST(T3dbReader, FirstFaultInLayoutOrderOfALargeDatabase) {
  // Six tables of 2 MiB; the fifth (B004) takes the database past the cells limit.
  const std::vector<RawTable> tables = test::one_bit_tables(6, "B");
  const std::string good = test::database_bytes(tables);
  // The tables are equally long, so table k starts at data_at + k * table_len.
  const std::size_t table_len = test::table_bytes(tables[0]).size();
  const std::size_t data_at = 28 + 8 * tables.size();
  // Parses one table on its own to get the message it should cause in the whole database. Use it
  // only for a broken table, since it takes the error without checking for success.
  const auto table_error = [&](const std::string& db, std::size_t k) {
    const ByteView bytes = bytes_of(db).subspan(data_at + k * table_len, table_len);
    return parse_t3db_table(tables[k].short_name, bytes, nullptr).error().message();
  };
  const std::string limit = texts::database_cells_beyond_limit(kDatabaseCellLimit).message();
  struct Case {
    std::vector<std::size_t> broken;  // tables whose records are changed
    std::optional<std::size_t> first;  // the table whose fault is reported; none: the limit
  };
  // A fault in the fifth table (index 4) is reported ahead of the limit that the same table would
  // exceed. A fault in index 5 comes after that point, so the limit is reported instead.
  const Case cases[] = {
      {{1, 3}, 1}, {{3, 0}, 0}, {{2, 5}, 2}, {{4}, 4}, {{5}, std::nullopt}, {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string db = good;
    // Flipping one record bit breaks only that table's data CRC; the index and the table headers
    // still match.
    for (std::size_t k : c.broken) db[data_at + k * table_len + 5000] ^= 1;
    EXPECT_EQ(parse_error(db), c.first ? table_error(db, *c.first) : limit) << ::testing::PrintToString(c.broken);
  }
}

// A database of many small tables of 255 fields each is parsed on several threads too (its
// work lies in the fields, not the bytes); its error is still the one of its first faulty table.
TEST(T3dbReader, FirstFaultInLayoutOrderOfManyWideTables) {
  std::vector<RawTable> tables;
  for (int k = 0; k < 40; ++k) {
    RawTable t;
    t.short_name = fmt::format("W{:03}", k);
    t.record_size = 255;
    t.used_bits = 255 * 8;
    t.n_rec = t.n_valid = 2;
    // The 255 one-byte fields lie side by side and fill the record. A table then takes 36 + 4080 +
    // 510 + 4 = 4630 bytes, and all 40 together only about 185 KB.
    for (std::uint32_t i = 0; i < 255; ++i) t.fields.push_back({fmt::format("f{:03}", i), 3, i * 8, 8});
    t.records = std::string(255 * 2, '\x07');
    tables.push_back(std::move(t));
  }
  const std::string good = test::database_bytes(tables);
  // The unbroken database has to parse, or the errors below would not show that the broken tables
  // cause them.
  ASSERT_TRUE(parse_t3db(bytes_of(good), nullptr).has_value());
  const std::size_t table_len = test::table_bytes(tables[0]).size();
  const std::size_t data_at = 28 + 8 * tables.size();
  const auto table_error = [&](const std::string& db, std::size_t k) {
    const ByteView bytes = bytes_of(db).subspan(data_at + k * table_len, table_len);
    return parse_t3db_table(tables[k].short_name, bytes, nullptr).error().message();
  };
  // Some lists name the later table first, so the expected table is the smallest index, not the
  // first one listed.
  for (const std::vector<std::size_t>& broken : std::vector<std::vector<std::size_t>>{{38, 3}, {30, 12}, {39}, {0, 39}}) {
    std::string db = good;
    // Ten bytes before the table's end is ahead of the 4-byte data CRC and inside the 510 record
    // bytes.
    for (std::size_t k : broken) db[data_at + (k + 1) * table_len - 10] ^= 1;  // a record byte
    const std::size_t first = *std::min_element(broken.begin(), broken.end());
    EXPECT_EQ(parse_error(db), table_error(db, first)) << ::testing::PrintToString(broken);
  }
}

TEST(T3dbReader, RowPastTheEndIsAFault) {
  auto db = parse_t3db(bytes_of(test::database_bytes({small_table()})), nullptr);
  ASSERT_TRUE(db.has_value());
  const Table& t = db->tables.at("TblA");
  // Row 2 and column 1 are the first indexes past the end of a table with two rows and one field.
  // Only the presence of a message is checked, not its wording.
  EXPECT_NE(testing::fault_message_of([&] { (void)row_value(t, 2, "fInt"); }), "");
  EXPECT_NE(testing::fault_message_of([&] { (void)t.cell(0, 1); }), "");
}

}  // namespace
}  // namespace vnk::save
