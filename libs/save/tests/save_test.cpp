/*
 * Builds Career saves and squad files in memory with the support writers, puts them in a scratch
 * folder and compares what the readers return with the definition each file was written from.
 * Failures are compared mainly by their error text or its start, which also pins the fault that is
 * reported when a file has two. The section search and the database scan are called on plain bytes
 * as well, without a file. Many cases begin with the same small save of two databases and change
 * one thing in it.
 */
#include "vnk/save/save.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/save_writer.hpp"
#include "support/t3db_writer.hpp"
#include "container/container.hpp"
#include "t3db/meta.hpp"
#include "test_util.hpp"
#include "vnk/save/names.hpp"
#include "support/os_texts.hpp"

namespace vnk::save {
namespace {

using test::CareerSaveDef;
using test::SectionEntry;
using testing::bytes_of;
using testing::ScratchDir;

// One table with one row, whose single cell holds the value. Tests give each database of a save
// its own number, so cell (0, 0) tells which of them became career_db and which squad_db.
std::string small_db(std::uint64_t value, std::string name = "TblA") {
  test::TableDef def;
  def.short_name = std::move(name);
  def.columns = {{"fInt", 3, 16}};
  def.rows = {{value}};
  return test::write_t3db({def});
}

// The payload holds database 1, 100 bytes of mdlc, database 2 and 50 bytes of mecf, in this order.
// Unnamed parts get no section entry. Other tests change the second database through parts[2], so
// a part put before it shifts that index.
CareerSaveDef two_db_save() {
  CareerSaveDef def;
  def.title = "Mùa 1";
  def.parts = {{"", small_db(1)}, {"mdlc", std::string(100, 'm')}, {"", small_db(2)}, {"mecf", std::string(50, 'e')}};
  return def;
}

// Turns success into the text "read", so one comparison covers both outcomes. The calls write to
// the same f.sav; a test that needs its file again writes a copy under another name.
std::string read_error(const ScratchDir& dir, const std::string& bytes, bool squad = false) {
  const auto path = dir.write("f.sav", bytes);
  if (squad) {
    auto r = read_squad_file(path, core::GameEdition::Fc27);
    return r ? "read" : r.error().message();
  }
  auto r = read_career_save(path, core::GameEdition::Fc27);
  return r ? "read" : r.error().message();
}

TEST(CareerSave, ReadsTitleDateSectionsAndDatabases) {
  ScratchDir dir;
  CareerSaveDef def = two_db_save();
  const auto path = dir.write("CmMgrC01", test::write_career_save(def));
  auto save = read_career_save(path, core::GameEdition::Fc27);
  ASSERT_TRUE(save.has_value()) << save.error().message();
  EXPECT_EQ(save->title, "Mùa 1");
  EXPECT_TRUE(save->date_valid);
  EXPECT_EQ(save->year, 2026);
  EXPECT_EQ(save->month, 7);
  EXPECT_EQ(save->day, 15);
  EXPECT_EQ(save->edition, core::GameEdition::Fc27);
  const std::string payload = test::payload_bytes(def);
  EXPECT_EQ(save->decompressed_len, payload.size());
  EXPECT_EQ(std::string(save->data->payload.begin(), save->data->payload.end()), payload);
  ASSERT_EQ(save->data->sections.size(), 2u);
  // The two databases differ just in the stored number, so one length serves for both. mdlc starts
  // at db_len and runs to mecf at db_len + 100 + db_len, so its size takes in database 2. mecf is
  // last and ends with the payload.
  const std::size_t db_len = small_db(1).size();
  EXPECT_EQ(save->data->sections[0].name, "mdlc");
  EXPECT_EQ(save->data->sections[0].offset, db_len);
  EXPECT_EQ(save->data->sections[0].size, 100u + db_len);  // up to the next section
  EXPECT_EQ(save->data->sections[1].name, "mecf");
  EXPECT_EQ(save->data->sections[1].size, 50u);
  EXPECT_EQ(find_table(save->data->career_db, "TblA")->cell(0, 0), Value::integer(1));
  EXPECT_EQ(find_table(save->data->squad_db, "TblA")->cell(0, 0), Value::integer(2));
}

TEST(CareerSave, HeaderLengthMagicAndDate) {
  ScratchDir dir;
  // Keeps the 2,790 bytes of header and drops the payload. With "abc" the file has 2,793 bytes,
  // one short of the length check. The next case gives its literal an explicit length of 4, since
  // the zero byte inside would otherwise end the string.
  std::string head = test::write_career_save(two_db_save()).substr(0, 2790);
  EXPECT_EQ(read_error(dir, head + "abc"), "dữ liệu bị cắt cụt (save header)");
  // 2,794 bytes pass the length check; here the raw database magic at 2790 is then too short.
  EXPECT_EQ(read_error(dir, head + std::string("DB\0\x08", 4)), "dữ liệu bị cắt cụt (t3db size tại offset 2790)");
  std::string bad = test::write_career_save(two_db_save());
  bad[0] = 'f';
  EXPECT_EQ(read_error(dir, bad), "định dạng file không hợp lệ: file save không bắt đầu bằng FBCHUNKS");

  // The year byte counts from 2000: 100 is 2100, the last year accepted, and 101 is out. The other
  // rows step just outside the days and months with day 0, month 13 and day 32.
  struct DateCase {
    std::uint8_t day, month, year_byte;
    bool valid;
  };
  for (const DateCase& c : {DateCase{31, 12, 100, true}, DateCase{1, 1, 101, false}, DateCase{0, 5, 26, false},
                            DateCase{5, 13, 26, false}, DateCase{32, 5, 26, false}}) {
    CareerSaveDef def = two_db_save();
    def.day = c.day;
    def.month = c.month;
    def.year_byte = c.year_byte;
    auto save = read_career_save(dir.write("d", test::write_career_save(def)), core::GameEdition::Fc26);
    // A date out of range does not fail the read: date_valid turns false, while year and day still
    // show what the header holds, such as 2101.
    ASSERT_TRUE(save.has_value());
    EXPECT_EQ(save->date_valid, c.valid) << int(c.day) << "/" << int(c.month) << "/" << int(c.year_byte);
    EXPECT_EQ(save->year, 2000 + c.year_byte);
    EXPECT_EQ(save->day, c.day);
    EXPECT_EQ(save->edition, core::GameEdition::Fc26);
  }
}

TEST(CareerSave, Titles) {
  std::string file(200, '\0');
  EXPECT_EQ(read_save_title(bytes_of(file)), "");
  // The title field is the 64 bytes from 18 to 81. Filling ten more would show a reader that runs
  // on. Of the shorter inputs, 30 bytes leave 30 - 18 = 12 letters and 18 bytes leave none.
  for (std::size_t i = 18; i < 82 + 10; ++i) file[i] = 'T';
  EXPECT_EQ(read_save_title(bytes_of(file)), std::string(64, 'T'));
  EXPECT_EQ(read_save_title(bytes_of(file.substr(0, 30))), std::string(12, 'T'));
  EXPECT_EQ(read_save_title(bytes_of(file.substr(0, 18))), "");
  // Bytes 18 to 21 are now T, T, 0xFF, T. The byte that is not valid UTF-8 comes out as U+FFFD,
  // which is EF BF BD, and its neighbours stay.
  file[20] = '\xFF';
  EXPECT_EQ(read_save_title(bytes_of(file.substr(0, 22))), "TT\xEF\xBF\xBDT");
}

TEST(CareerSave, IdentityFromTheHeader) {
  ScratchDir dir;
  // The defaults give a header with an identity, and the cases change one thing each. Setting
  // again makes the second copy of the number differ from the first.
  const auto save_bytes = [](std::string name = "Sự nghiệp", std::uint32_t number = 4242,
                             std::optional<std::uint32_t> again = std::nullopt) {
    CareerSaveDef def;
    def.career_name = std::move(name);
    def.career_number = number;
    def.career_number_again = again;
    return test::write_career_save(def);
  };
  const std::string forty(40, 'n');
  std::string other_magic = save_bytes();
  other_magic[0] = 'X';
  // An identity is the number, a bar and the name. There is none when the two numbers differ, the
  // number is 0, the name is empty or not UTF-8, the file is cut to 317 bytes or the magic is
  // wrong. The caller gets no reason.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {save_bytes(), "4242|Sự nghiệp"},
      {save_bytes(forty), "4242|" + forty},
      {save_bytes("A", 4242, 4243), std::nullopt},
      {save_bytes("A", 0), std::nullopt},
      {save_bytes(""), std::nullopt},
      {save_bytes("\xff\xfe"), std::nullopt},
      {save_bytes().substr(0, 317), std::nullopt},
      {other_magic, std::nullopt}};
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(career_identity(dir.write(fmt::format("S{}", i), cases[i].first)), cases[i].second) << i;
  EXPECT_EQ(career_identity(dir.path() / "missing"), std::nullopt);
}

TEST(CareerSave, RawSaveIsTheWholeFile) {
  ScratchDir dir;
  CareerSaveDef def = two_db_save();
  // Uncompressed, the magic of database 1 stands at 2790 where a zstd frame would begin. The
  // reader then takes the whole file as payload, header included, and makes no section list.
  def.compress = false;
  const std::string file = test::write_career_save(def);
  auto save = read_career_save(dir.write("raw", file), core::GameEdition::Fc27);
  ASSERT_TRUE(save.has_value()) << save.error().message();
  EXPECT_EQ(save->decompressed_len, file.size());
  EXPECT_EQ(std::string(save->data->payload.begin(), save->data->payload.end()), file);
  EXPECT_TRUE(save->data->sections.empty());
  EXPECT_EQ(find_table(save->data->squad_db, "TblA")->cell(0, 0), Value::integer(2));

  // Neither zstd nor a database anywhere: the zstd decoder's error.
  std::string none = test::write_career_save(two_db_save()).substr(0, 2790) + "plain bytes";
  const std::string message = read_error(dir, none);
  EXPECT_TRUE(message.starts_with("lỗi giải nén zstd: ")) << message;
}

TEST(CareerSave, DatabaseCount) {
  ScratchDir dir;
  CareerSaveDef one;
  one.parts = {{"", small_db(1)}};
  EXPECT_EQ(read_error(dir, test::write_career_save(one)),
            "định dạng file không hợp lệ: save Career cần ít nhất 2 cơ sở dữ liệu t3db");

  CareerSaveDef three = two_db_save();
  three.parts.push_back({"", small_db(3)});
  auto save = read_career_save(dir.write("three", test::write_career_save(three)), core::GameEdition::Fc27);
  ASSERT_TRUE(save.has_value());
  EXPECT_EQ(find_table(save->data->squad_db, "TblA")->cell(0, 0), Value::integer(2));

  // A damaged third database fails the read although it would be dropped.
  std::string damaged = small_db(3);
  // The framing stays intact, so the scan gets as far as the third database's table and fails on
  // its data CRC.
  damaged[damaged.size() - 1] ^= 0x55;
  three.parts.back().bytes = damaged;
  EXPECT_TRUE(read_error(dir, test::write_career_save(three)).starts_with("sai CRC (TblA data CRC)"));
}

TEST(CareerSave, DatabaseFramingInThePayload) {
  ScratchDir dir;
  CareerSaveDef def = two_db_save();
  std::string second = small_db(2);
  // A database holds its length at byte 8 as 32 bits, low byte first. Its bytes all stay in place
  // here; just the stated length is wrong.
  test::put_u32le(second, 8, 10);  // a length below 24
  def.parts[2].bytes = second;
  // The second database starts after database 1 and the 100 bytes of mdlc. The error names this
  // offset within the decoded payload, not within the file.
  const std::size_t at = small_db(1).size() + 100;
  EXPECT_EQ(read_error(dir, test::write_career_save(def)),
            fmt::format("dữ liệu bị cắt cụt (t3db ở offset {} (độ dài 10, raw {}))", at,
                        test::payload_bytes(def).size()));

  def = two_db_save();
  // Four bytes of magic and two more, so the length field at byte 8 is missing. The piece is the
  // last part, hence the expected offset of payload size - 6.
  def.parts.push_back({"", std::string("DB\0\x08\x01\x02", 6)});
  EXPECT_EQ(read_error(dir, test::write_career_save(def)),
            fmt::format("dữ liệu bị cắt cụt (t3db size tại offset {})", test::payload_bytes(def).size() - 6));
  // A fault of a database comes before one of the framing after it.
  def.parts[2].bytes.back() ^= 0x55;
  EXPECT_TRUE(read_error(dir, test::write_career_save(def)).starts_with("sai CRC (TblA data CRC)"));
}

// Section tables are searched at 1174 first, then from 512 upwards.
TEST(CareerSave, SectionTableSearch) {
  const std::uint64_t payload_len = 10000;
  auto header_with = [](std::vector<std::pair<std::size_t, std::vector<SectionEntry>>> tables) {
    std::string h(2900, '\0');  // longer than the searched 2,790 bytes
    for (const auto& [at, entries] : tables) test::put_section_table(h, at, entries);
    return h;
  };
  // Stored offsets are 1600 above the payload's own: 1600, 1700 and 5000 mean 0, 100 and 3400. In
  // 10,000 bytes the sizes are then 100, 3300 and 6600, each section reaching to the next start or
  // to the end.
  const std::vector<SectionEntry> good = {{"mdlc", 1600}, {"mecf", 1700}, {"mnft", 5000}};
  const std::vector<SectionEntry> other = {{"aaaa", 1600}, {"bbbb", 2600}};

  auto at_usual = find_save_sections(bytes_of(header_with({{600, other}, {1174, good}})), payload_len);
  ASSERT_EQ(at_usual.size(), 3u);
  EXPECT_EQ(at_usual[0].name, "mdlc");
  EXPECT_EQ(at_usual[0].size, 100u);
  EXPECT_EQ(at_usual[1].size, 3300u);
  EXPECT_EQ(at_usual[2].size, 6600u);

  // Unusable at 1174 (only one valid entry): the next marker from 512 upwards.
  auto fallback = find_save_sections(bytes_of(header_with({{1174, {{"mdlc", 1600}, {"mecf", 99999}}}, {2000, other}})), payload_len);
  // 99999 - 1600 is 98,399, beyond the 10,000 bytes, so the table at 1174 has one usable entry and
  // the search goes on to the one at 2000.
  ASSERT_EQ(fallback.size(), 2u);
  EXPECT_EQ(fallback[0].name, "aaaa");

  // One entry not accepted ('_' first) drops the whole table.
  EXPECT_TRUE(find_save_sections(bytes_of(header_with({{1174, {{"mdlc", 1600}, {"mecf", 1700}, {"_bad", 1800}}}})),
                                 payload_len).empty());

  // A stored value below 1600 wraps and gets size 0; an offset past the end gets size 0.
  auto wrapped = find_save_sections(
      bytes_of(header_with({{1174, {{"low", 100}, {"mdlc", 1600}, {"far", 20000}, {"mecf", 1700}}}})), payload_len);
  // Entries that point outside the payload stay in the list with size 0. low wraps round as an
  // unsigned number and far lands at 18,400, so mdlc, at 0, ends at mecf's 100, and mecf runs on
  // to 10,000.
  ASSERT_EQ(wrapped.size(), 4u);
  EXPECT_EQ(wrapped[0].name, "low");
  EXPECT_EQ(wrapped[0].offset, std::uint64_t{100} - 1600);
  EXPECT_EQ(wrapped[0].size, 0u);
  EXPECT_EQ(wrapped[1].size, 100u);  // "far" lies past the payload and is not an end
  EXPECT_EQ(wrapped[2].size, 0u);
  EXPECT_EQ(wrapped[3].size, 9900u);

  // A table that would run past offset 2790 is skipped.
  EXPECT_TRUE(find_save_sections(bytes_of(header_with({{2770, other}})), payload_len).empty());
}

// Tables of the most records and fields, each within the per-table bound, add up past the
// bound of a whole database: the save is refused by the latter.
TEST(CareerSave, DatabaseOfTooManyCellsIsRefused) {
  std::vector<test::RawTable> tables = test::one_bit_tables(5, "BG");
  CareerSaveDef def = two_db_save();
  def.parts[2].bytes = test::database_bytes(tables);
  def.level = 1;
  ScratchDir dir;
  EXPECT_EQ(read_error(dir, test::write_career_save(def)),
            fmt::format("định dạng file không hợp lệ: cơ sở dữ liệu t3db có nhiều hơn {} ô", kDatabaseCellLimit));
  // Three of the five tables remain, which together stay within the bound, and BG02 is read with
  // all its 65,535 rows.
  tables.pop_back();
  tables.pop_back();
  def.parts[2].bytes = test::database_bytes(tables);
  auto save = read_career_save(dir.write("three", test::write_career_save(def)), core::GameEdition::Fc27);
  ASSERT_TRUE(save.has_value()) << save.error().message();
  EXPECT_EQ(find_table(save->data->squad_db, "BG02")->row_count, 65535u);
}

// What a scan found, for comparing scans: each database's tables and first cell, or the error.
std::string scanned(const std::expected<std::vector<Database>, SaveError>& dbs) {
  // Each database ends with a semicolon, so two databases cannot read like one, and a scan that
  // found none gives an empty text. Tables need at least one row, as cell (0, 0) is read without a
  // check.
  if (!dbs) return dbs.error().message();
  std::string out;
  for (const Database& db : *dbs) {
    for (const std::string& name : db.short_names) out += fmt::format("{}={} ", name, db.tables.at(name).cell(0, 0).as_int().value());
    out += ';';
  }
  return out;
}

// A payload scanned while it decodes gives what the whole payload gives, whatever the steps
// its bytes come in; one whose decoding ends early, what the bytes up to there give.
TEST(CareerSave, ScanOfAPayloadStillDecoding) {
  // The payloads are intact, with a wrong CRC in the second database, with a magic cut off at the
  // end, and with both. The last one checks that the earlier fault is reported at each step size.
  CareerSaveDef damaged = two_db_save();
  damaged.parts[2].bytes.back() ^= 0x55;
  CareerSaveDef magic_at_end = two_db_save();
  magic_at_end.parts.push_back({"", std::string("xxDB\0\x08\x01", 7)});
  CareerSaveDef damaged_then_magic = magic_at_end;
  damaged_then_magic.parts[2] = damaged.parts[2];
  const std::string payloads[] = {test::payload_bytes(two_db_save()), test::payload_bytes(damaged),
                                  test::payload_bytes(magic_at_end), test::payload_bytes(damaged_then_magic)};
  for (const std::string& payload : payloads) {
    const ByteView bytes = bytes_of(payload);
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{60}, payload.size() / 2, payload.size() - 2, payload.size()}) {
      const std::string whole = scanned(scan_databases(bytes.first(cut), nullptr, 2));
      for (std::size_t step : {1, 7, 64, 1 << 20}) {
        std::size_t given = 0;
        const auto ready = [&](std::size_t n) {
          // Plays the decoder: a request for n bytes is rounded up to whole steps, does not fall
          // below what was given before and stops at cut. With step 7 and cut 60, asking for 10
          // gives 14, and asking for 59 gives 60 instead of 63. When n exceeds cut the answer is
          // smaller than n, which shows that the data has ended.
          given = std::min(cut, std::max(given, (n + step - 1) / step * step));
          return given;
        };
        EXPECT_EQ(scanned(scan_databases(bytes, nullptr, 2, ready)), whole) << cut << " in steps of " << step;
      }
    }
  }
}

// The databases are parsed while a long payload decodes, yet a fault of the frame is the one
// reported, and a database's fault only when the frame decodes whole.
TEST(CareerSave, FrameFaultsComeBeforeDatabaseFaults) {
  std::string filler(std::size_t{3} << 20, '\0');  // incompressible: the file is read in several pieces
  std::uint32_t x = 12345;
  // A linear congruential generator in unsigned 32-bit arithmetic, which wraps on overflow; the
  // top byte is kept. The fixed start value makes each run use the same 3 MiB.
  for (char& c : filler) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  CareerSaveDef def = two_db_save();
  def.checksum = true;
  // Moves the second database from parts[2] to parts[3]. The two damaged copies are made after
  // this, so they share the new indexes.
  def.parts.insert(def.parts.begin() + 1, {"", filler});
  CareerSaveDef damaged_first = def, damaged_second = def;
  damaged_first.parts[0].bytes.back() ^= 0x55;
  damaged_second.parts[3].bytes.back() ^= 0x55;
  const std::string good = test::write_career_save(def);
  std::string bad_checksum = test::write_career_save(damaged_first);
  // Hits the checksum at the end of the frame. This save has a damaged first database too, so the
  // case shows which of the two faults is reported.
  bad_checksum.back() ^= 0x01;
  struct Case {
    const char* name;
    std::string file;
    std::string error_start;  // empty: read
  };
  const Case cases[] = {
      {"whole", good, ""},
      {"first database damaged", test::write_career_save(damaged_first), "sai CRC (TblA data CRC)"},
      {"second database damaged", test::write_career_save(damaged_second), "sai CRC (TblA data CRC)"},
      {"checksum", bad_checksum, "lỗi giải nén zstd: sai checksum zstd"},
      {"frame cut short", good.substr(0, good.size() - (std::size_t{1} << 20)), "lỗi giải nén zstd"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string got = read_error(dir, c.file);
    if (c.error_start.empty()) EXPECT_EQ(got, "read") << c.name;
    else EXPECT_TRUE(got.starts_with(c.error_start)) << c.name << ": " << got;
  }
  auto save = read_career_save(dir.write("good", good), core::GameEdition::Fc27);
  ASSERT_TRUE(save.has_value());
  EXPECT_EQ(find_table(save->data->squad_db, "TblA")->cell(0, 0), Value::integer(2));
}

TEST(CareerSave, MissingFileIsAnIoError) {
  ScratchDir dir;
  auto r = read_career_save(dir.path() / "none", core::GameEdition::Fc27);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "lỗi đọc file: " + vnk::test::missing_file_text());
  auto s = read_squad_file(dir.path() / "none", core::GameEdition::Fc27);
  EXPECT_EQ(s.error().kind, SaveErrorKind::Io);
}

TEST(SquadFile, Framing) {
  ScratchDir dir;
  const std::string db = small_db(7);
  auto good = read_squad_file(dir.write("Squads1", test::write_squad_file(db, "tail")), core::GameEdition::Fc27);
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(find_table(*good, "TblA")->cell(0, 0), Value::integer(7));

  // The database starts at 1178, so 1,201 bytes leave 23 of it, one less than the 24 a database
  // needs at least.
  const std::string file = test::write_squad_file(db);
  EXPECT_EQ(read_error(dir, file.substr(0, 1201), true), "dữ liệu bị cắt cụt (squad header / DB)");
  std::string no_chunks = file;
  no_chunks[1] = 'X';
  EXPECT_EQ(read_error(dir, no_chunks, true), "định dạng file không hợp lệ: file squad không bắt đầu bằng FBCHUNKS");
  std::string no_magic = file;
  no_magic[1178] = 'X';
  EXPECT_EQ(read_error(dir, no_magic, true),
            "định dạng file không hợp lệ: không tìm thấy chữ ký DB\\0\\x08 tại offset 1178");
  std::string too_long = file;
  // 1186 is byte 8 of the database, its length field. This file has no tail, so a length one too
  // large already points past its end.
  test::put_u32le(too_long, 1186, static_cast<std::uint32_t>(db.size() + 1));
  EXPECT_EQ(read_error(dir, too_long, true),
            fmt::format("dữ liệu bị cắt cụt (squad DB (độ dài {}, file {}))", db.size() + 1, file.size()));

  // The names reader, which keeps one table, fails every file as the whole reader does.
  std::string index_crc = file;
  index_crc[1178 + 24] ^= 1;
  std::string table_crc = file;
  table_crc[1178 + db.size() - 6] ^= 1;
  for (const std::string& bad : {file.substr(0, 1201), no_chunks, no_magic, too_long, index_crc, table_crc,
                                 file.substr(0, 1178 + 30)}) {
    const auto path = dir.write("bad", bad);
    auto whole = read_squad_file(path, core::GameEdition::Fc27);
    auto names = read_squad_names_table(path, core::GameEdition::Fc27);
    ASSERT_FALSE(whole.has_value());
    ASSERT_FALSE(names.has_value());
    EXPECT_EQ(names.error(), whole.error()) << whole.error().message();
  }
}

TEST(SquadFile, CrcOfIntactFilesAndEveryWayToFail) {
  ScratchDir dir;
  const std::string good = test::squad_file_bytes("squad payload");
  std::string wrong_magic = good;
  wrong_magic[0] = 'X';
  // A missing file gives false like a wrong CRC, not an error. Four payload bytes are the fewest
  // accepted.
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    bool holds;
  } cases[] = {
      {"Squads_good", good, true},
      {"Squads_minimal", test::squad_file_bytes("1234"), true},
      {"Squads_short", test::squad_file_bytes("123"), false},
      {"Squads_crc", test::squad_file_bytes("squad payload", 1), false},
      {"Squads_magic", wrong_magic, false},
      {"Squads_missing", std::nullopt, false},
  };
  for (const auto& c : cases) {
    if (c.bytes) dir.write(c.name, *c.bytes);
    EXPECT_EQ(squad_crc_holds(dir / c.name), c.holds) << c.name;
  }
  EXPECT_EQ(test::squad_file_bytes("1234").size(), 1178u);
}

// Edited names come from a squad file whose every table checks out; a damaged table elsewhere
// in the file fails it, and it adds no name.
TEST(SquadFile, EditedNamesOfAWholeFile) {
  const RawTableMeta& meta = *find_table_meta(select_metadata(core::GameEdition::Fc27), "nQVU");  // editedplayernames
  // Finds a field's code by its readable name, and gives an empty code for an unknown one.
  // std::string() is written out because both returns must deduce the same type.
  const auto code_of = [&](std::string_view name) {
    for (const auto& [code, field] : meta.fields) {
      if (field.name == name) return code;
    }
    return std::string();
  };
  test::TableDef names;
  names.short_name = "nQVU";
  names.huffman = true;
  names.columns = {{code_of("playerid"), 3, 32}, {code_of("firstname"), 14, 0}, {code_of("surname"), 14, 0},
                   {code_of("commonname"), 14, 0}};
  names.rows = {{std::uint64_t{8}, std::string("Văn"), std::string("An"), std::string()}};
  test::TableDef other;
  other.short_name = "TblB";
  other.columns = {{"fInt", 3, 8}};
  other.rows = {{std::uint64_t{1}}, {std::uint64_t{2}}};
  const std::string db = test::write_t3db({names, other});
  ScratchDir dir;
  NameResolver resolver = new_name_resolver(core::GameEdition::Fc27);
  ASSERT_TRUE(read_squad_file_names(resolver, dir.write("good", test::write_squad_file(db)), core::GameEdition::Fc27).has_value());
  EXPECT_EQ(resolver.edited.at(7), "Văn An");  // stored 8, base -1

  std::string damaged = test::write_squad_file(db);
  // The names table comes first and is intact, so the flipped bit lies in a table that gives no
  // names. The read still has to fail and leave the resolver empty.
  damaged[damaged.size() - 5] ^= 1;  // inside the last table, TblB
  NameResolver none = new_name_resolver(core::GameEdition::Fc27);
  auto failed = read_squad_file_names(none, dir.write("damaged", damaged), core::GameEdition::Fc27);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message().substr(0, 26), "sai CRC (TblB data CRC): m");
  EXPECT_TRUE(none.edited.empty());
}

}  // namespace
}  // namespace vnk::save
