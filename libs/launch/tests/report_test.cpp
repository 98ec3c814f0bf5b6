/*
 * Checks the error report: first the pieces that read, choose, trim and pack its contents, then
 * whole reports written for a fake pack and machine. The WriteReport fixture lays out the pack,
 * its logs and their times; write() opens the pack again for each report, so tests may change
 * files between calls. read_zip() takes an archive apart twice, by raw header bytes for flags and
 * dates and through libzip for contents. The log selection works with Unix seconds, while the fake
 * machine is given Windows file times, which file_time_of() supplies.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include "fake_machine.hpp"
#include "mask.hpp"
#include "report_parts.hpp"
#include "support/game_tree.hpp"
#include "support/links.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/time.hpp"
#include "vnk/launch/report.hpp"
#include "vnk/platform/file_times.hpp"

using namespace vnk::launch;
using vnk::platform::FakeMachine;
using vnk::test::PackTree;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;
using vnk::test::write_pack_tree;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

std::uint64_t file_time_of(std::int64_t unix_seconds) {
  return vnk::platform::kUnixEpochFileTime + static_cast<std::uint64_t>(unix_seconds) * 10000000;
}

std::int64_t unix_of(int y, unsigned m, unsigned d, unsigned hh = 0) {
  return vnk::core::days_from_civil(y, m, d) * 86400 + hh * 3600;
}

// What the archive says of one entry: from its central directory record and local header.
struct ZipEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0, dos_date = 0;
  std::uint8_t made_on = 0;
  std::uint32_t external = 0;
  std::uint64_t size = 0;
  std::string content;
};

// Reads n bytes, low byte first, by going from the highest down: 34 12 gives 0x1234. n may be at
// most 4. The cast to unsigned char keeps bytes above 0x7F from spreading their sign bit over the
// result.
std::uint32_t le(std::string_view b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The offsets are those of the ZIP format. A failure is recorded with EXPECT and the reading goes
// on, because a fatal gtest assertion cannot be used in a function that returns a value.
std::vector<ZipEntry> read_zip(const std::string& bytes) {
  std::vector<ZipEntry> out;
  // The end record is the last thing in the archive, so the search runs from the back; compressed
  // data could hold the same four bytes earlier.
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(end, std::string::npos);
  EXPECT_EQ(le(bytes, end + 20, 2), 0u) << "no archive comment";
  std::size_t at = le(bytes, end + 16, 4);
  for (std::uint32_t n = le(bytes, end + 10, 2); n > 0; --n) {
    EXPECT_EQ(bytes.substr(at, 4), std::string("PK\x01\x02", 4));
    ZipEntry e;
    e.made_on = static_cast<std::uint8_t>(bytes[at + 5]);
    e.flags = static_cast<std::uint16_t>(le(bytes, at + 8, 2));
    e.method = static_cast<std::uint16_t>(le(bytes, at + 10, 2));
    e.dos_time = static_cast<std::uint16_t>(le(bytes, at + 12, 2));
    e.dos_date = static_cast<std::uint16_t>(le(bytes, at + 14, 2));
    e.size = le(bytes, at + 24, 4);
    const std::size_t name_len = le(bytes, at + 28, 2), extra = le(bytes, at + 30, 2), comment = le(bytes, at + 32, 2);
    e.external = le(bytes, at + 38, 4);
    e.name = bytes.substr(at + 46, name_len);
    out.push_back(e);
    // A record has 46 fixed bytes and then three parts of varying length; leaving one out would
    // put the next read in the middle of a record.
    at += 46 + name_len + extra + comment;
  }
  // Contents through libzip.
  zip_error_t err;
  zip_error_init(&err);
  // The 0 leaves the buffer with the caller, so bytes must live until the archive is closed.
  // ZIP_CHECKCONS makes opening fail if the headers contradict each other.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  EXPECT_NE(za, nullptr);
  for (ZipEntry& e : out) {
    zip_file_t* f = zip_fopen(za, e.name.c_str(), 0);
    EXPECT_NE(f, nullptr) << e.name;
    char buf[65536];
    for (zip_int64_t n; f && (n = zip_fread(f, buf, sizeof buf)) > 0;) e.content.append(buf, static_cast<std::size_t>(n));
    if (f) zip_fclose(f);
  }
  if (za) zip_close(za);
  zip_error_fini(&err);
  return out;
}

std::vector<std::string> names_of(const std::vector<LogFile>& logs) {
  std::vector<std::string> out;
  for (const auto& l : logs) out.push_back(l.name);
  return out;
}

TEST(ReportPieces, ErrorLogTailAndNote) {
  EXPECT_EQ(error_log_tail("a\r\nb\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(error_log_tail("a\n"), "a");
  EXPECT_EQ(error_log_tail(""), "");
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += "line " + std::to_string(i) + "\r\n";
  const std::string tail = error_log_tail(hundred);
  EXPECT_TRUE(tail.starts_with("line 61\r\nline 62\r\n"));
  EXPECT_TRUE(tail.ends_with("line 99\r\nline 100"));
  EXPECT_EQ(error_log_tail("\xff\n"), "\xEF\xBF\xBD");

  ScratchDir tmp;
  write_bytes(tmp / "log.txt", "one\r\ntwo\nthree\n");
  // The heading brings its own blank line even after an empty note. A missing log, or one of
  // blanks alone, adds nothing, not even the heading.
  EXPECT_EQ(note_with_error_log("", tmp / "log.txt"), "\r\n\r\n--- Nhật ký lỗi của app ---\r\none\r\ntwo\r\nthree");
  EXPECT_EQ(note_with_error_log("hi", tmp / "missing.txt"), "hi");
  write_bytes(tmp / "blank.txt", "\r\n  \n\t\n");
  EXPECT_EQ(note_with_error_log("", tmp / "blank.txt"), "");

  // Only the end of a log is read; the cut starts on a character.
  write_bytes(tmp / "big.txt", "ab\xE1\xBA\xADxyz");
  // The file has 8 bytes and its middle character takes three. The last 5 begin at the second byte
  // of that character, so its two left-over bytes are dropped; the last 6 begin exactly on it and
  // keep it whole.
  EXPECT_EQ(read_file_tail(tmp / "big.txt", 5).value(), "xyz");
  EXPECT_EQ(read_file_tail(tmp / "big.txt", 6).value(), "\xE1\xBA\xADxyz");
  EXPECT_EQ(read_file_tail(tmp / "big.txt", 100).value(), "ab\xE1\xBA\xADxyz");

  FakeMachine m;
  m.clock.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(unix_of(2026, 12, 15) + 19 * 3600 + 5 * 60 + 9)));
  EXPECT_EQ(report_zip_name(m.clock), "VNK_bao_loi_20261215190509.zip");
}

TEST(ReportPieces, LogSelection) {
  auto log = [](std::string name, std::int64_t t) { return LogFile{std::move(name), static_cast<std::uint64_t>(t), {}}; };
  const std::vector<LogFile> mm = {log("a.log", 10), log("b.log", 50), log("c.log", 50), log("d.log", 30), log("e.log", 5)};
  // Three of the five are taken, newest first; b and c share time 50, and the later name goes
  // first.
  EXPECT_EQ(names_of(newest_mod_manager_logs(mm)), (std::vector<std::string>{"c.log", "b.log", "d.log"}));

  const std::int64_t mar16 = unix_of(2025, 3, 16, 12), mar10 = unix_of(2025, 3, 10, 12);
  // A date in the name outranks the file time: log_14-03-2025.txt counts as the 14th although its
  // file time is the 16th. notes.txt has no such date and goes by its time, which makes it the
  // newest. Once it is moved back to the 10th below, log_15-03-2025.txt wins in spite of its file
  // time 0; x_2025-03-15.txt, with the year first, is not chosen.
  const std::vector<LogFile> le = {log("log_14-03-2025.txt", mar16), log("log_15-03-2025.txt", 0),
                                   log("notes.txt", mar16), log("x_2025-03-15.txt", mar10)};
  EXPECT_EQ(names_of(latest_live_editor_logs(le)), std::vector<std::string>{"notes.txt"});
  std::vector<LogFile> older = le;
  older[2].log_time = static_cast<std::uint64_t>(mar10);
  EXPECT_EQ(names_of(latest_live_editor_logs(older)), std::vector<std::string>{"log_15-03-2025.txt"});

  struct DayCase {
    std::string name;
    LogDay day;
  };
  const DayCase days[] = {
      {"31-02-2025.log", {2025, 2, 31}},        // no calendar check
      {"x+1-+2-2030", {2030, 2, 1}},            // the number reading takes a plus sign
      {"00-01-2025.txt", {1970, 1, 1}},         // day 0: the file time decides
      {"01-13-2025.txt", {1970, 1, 1}},
      {"01-01-2101.txt", {1970, 1, 1}},
      {"a.01-01-2025", {1970, 1, 1}},           // the stem ends before the last point
      {"\xC3\xA1" "1-01-2025.txt", {1970, 1, 1}},  // the ten bytes do not start on a character
  };
  // The file time is 0, so a name that yields no usable date shows up as 1 January 1970.
  for (const DayCase& c : days) EXPECT_EQ(live_editor_log_day(log(c.name, 0)), c.day) << c.name;
  EXPECT_EQ(live_editor_log_day(log("plain.txt", unix_of(2024, 2, 29, 23))), (LogDay{2024, 2, 29}));
}

TEST(ReportPieces, Budget) {
  auto entry = [](std::string name, std::uint64_t size, char fill = 'x') {
    return ReportEntry{std::move(name), std::string(size, fill), 0};
  };
  // Logs stand oldest first, and the first argument is what the other entries take. 1 + 24 MiB is
  // over the budget of 20, 1 + 16 is not, so one log goes.
  std::vector<ReportEntry> logs = {entry("old", 8 * MiB), entry("mid", 8 * MiB), entry("new", 8 * MiB)};
  EXPECT_EQ(apply_report_budget(1 * MiB, logs), std::vector<std::string>{"old"});
  EXPECT_EQ(logs.size(), 2u);

  logs = {entry("big", 30 * MiB)};
  // The last log left is shortened, not dropped: 20 - 1 leaves 19 MiB. The mark in the last byte
  // proves that the end is kept and the beginning cut.
  logs[0].content[30 * MiB - 1] = 'E';
  EXPECT_TRUE(apply_report_budget(1 * MiB, logs).empty());
  EXPECT_EQ(logs[0].content.size(), 19 * MiB);
  EXPECT_EQ(logs[0].content.back(), 'E');

  // The cut moves forward to the start of a character.
  logs = {ReportEntry{"utf8", "\xE1\xBA\xAD" + std::string(kReportBudget - 2, 'y'), 0}};
  // One byte is taken, so kReportBudget - 1 remain for a log of kReportBudget + 1. Cutting two
  // bytes would land on the third byte of the first character, so that one goes too.
  apply_report_budget(1, logs);
  EXPECT_EQ(logs[0].content, std::string(kReportBudget - 2, 'y'));

  logs = {entry("a", 10), entry("b", 10)};
  // Here the other entries alone exceed the budget; no room is left even for ten bytes, so both
  // logs go.
  EXPECT_EQ(apply_report_budget(21 * MiB, logs), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(logs.empty());
}

TEST(ReportPieces, ZipForm) {
  const std::vector<ReportEntry> entries = {
      {"info.json", std::string(1000, 'i'), 0},
      {"ghi_chu.txt", "", 0},
      {"le/Logs/nhật ký.txt", "x", 5},
  };
  auto bytes = build_report_zip(entries);
  ASSERT_TRUE(bytes);
  auto zip = read_zip(*bytes);
  ASSERT_EQ(zip.size(), 3u);
  for (std::size_t i = 0; i < zip.size(); ++i) {
    const ZipEntry& e = zip[i];
    EXPECT_EQ(e.name, entries[i].name);
    EXPECT_EQ(e.content, entries[i].content);
    EXPECT_EQ(e.size, entries[i].content.size());
    EXPECT_EQ(e.method, 8) << "deflate";
    EXPECT_EQ(e.flags & 0x06, 0) << "normal deflate level";
    EXPECT_EQ(e.dos_time, 0);
    // The month stands in bits 5 to 8 and the day below; year 0 means 1980. The date is fixed, so
    // the 5 given with the third entry is not written.
    EXPECT_EQ(e.dos_date, (1 << 5) | 1) << "1980-01-01";
    EXPECT_EQ(e.made_on, 3) << "Unix";
    // The upper 16 bits carry the Unix mode, here a regular file with rights 0644.
    EXPECT_EQ(e.external >> 16, 0100644u);
    EXPECT_EQ((e.flags & 0x0800) != 0, i == 2) << "UTF-8 name flag";
  }
  EXPECT_LT(bytes->size(), 1000u);
}

TEST(ReportPieces, LibraryFiles) {
  ScratchDir tmp;
  write_bytes(tmp / "lib" / "b.fifamod", "bb");
  write_bytes(tmp / "lib" / "sub" / "a.fifamod", "a");
  write_bytes(tmp / "elsewhere" / "e.fifamod", "e");
  // Links are not followed. The first would bring in files from outside the library; the second
  // leads back to the library itself, and following it would never end.
  vnk::test::plant_folder_link(tmp / "elsewhere", tmp / "lib" / "link");
  vnk::test::plant_folder_link(tmp / "lib", tmp / "lib" / "sub" / "loop");
  auto files = list_library_files(tmp / "lib");
  std::sort(files.begin(), files.end(), [](const LibraryFile& a, const LibraryFile& b) { return a.name < b.name; });
  EXPECT_EQ(files, (std::vector<LibraryFile>{{"b.fifamod", 2}, {"sub/a.fifamod", 1}}));
  EXPECT_TRUE(list_library_files(tmp / "missing").empty());
}

// A nested FC 27 pack with its log, both Mod Manager configurations and logs of both tools.
class WriteReport : public ::testing::Test {
 protected:
  WriteReport() {
    PackTree tree;
    tree.ma_goi = "P1";
    tree.live_editor = true;
    tree.mm_files["nhat_ky_mo_bo.txt"] = "kho \"C:\\Users\\Minh\\FIFA Mod Manager\\Mods\\FC27\"\r\n";
    tree.mm_files["FIFA Mod Manager FC27.json"] = "{\"ModLibraryPath\": \"C:\\\\Users\\\\Minh\\\\lib\"}";
    tree.mm_files["FIFA Mod Manager FC26.json"] = "{}";
    main_ = write_pack_tree(tmp_ / "VN Pack #1.2.0", tree);
    mm_ = main_ / "mm";
    for (int i = 1; i <= 5; ++i) log(mm_ / "Logs" / vnk::core::path_from_utf8("mm" + std::to_string(i) + ".log"), 1000 + i, "mm log " + std::to_string(i));
    log(main_ / "le" / "Logs" / "log_14-03-2025.txt", 2000, "le old");
    // The log of the 15th has the earlier file time, so picking it shows that the date in the name
    // decides.
    log(main_ / "le" / "Logs" / "log_15-03-2025.txt", 900, "le new C:\\Users\\Minh\\Desktop");
    m_.environment.set("USERNAME", " Minh ");
    m_.clock.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(unix_of(2026, 12, 15, 19))));
    game_ = tmp_ / "game";
    vnk::test::write_game_install(game_, {});
    m_.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", "Install Dir", game_.string());
  }
  // The time goes to the fake machine and not to the disk; a second call for the same path
  // replaces both content and time.
  void log(const fs::path& p, std::int64_t t, std::string_view content) {
    write_bytes(p, content);
    m_.file_times.set_file_times(p, {std::nullopt, std::nullopt, file_time_of(t)});
  }
  std::expected<ReportResult, LaunchError> write(std::string_view note, const fs::path& zip) {
    ReportContext context{m_.machine()};
    context.preflight = vnk::core::OrderedJson::array(
        {{{"id", "mod_manager_exe"}, {"level", "ok"}, {"message", "C:\\Users\\Minh\\Desktop\\pack"}}});
    return write_report_zip(open_pack(tmp_ / "VN Pack #1.2.0").value(), note, zip, context);
  }

  ScratchDir tmp_;
  FakeMachine m_;
  fs::path main_, mm_, game_;
};

TEST_F(WriteReport, EntriesInOrderMaskedAndNeverOverwritten) {
  const fs::path zip = tmp_ / "app" / "bao_loi" / "VNK_bao_loi_20261215190000.zip";
  auto r = write("ghi chú C:\\Users\\Minh\\x", zip);
  ASSERT_TRUE(r) << launch_error_display(r.error());
  EXPECT_EQ(r->zip_path, zip);
  std::vector<std::string> names;
  for (const auto& f : r->files) names.push_back(f.name);
  // The fixed entries come first, then the logs with the oldest in front, the end from which the
  // budget drops them. mm1 and mm2 are not among the three newest, and the FC26 configuration does
  // not belong to an FC27 pack.
  EXPECT_EQ(names, (std::vector<std::string>{"info.json", "ghi_chu.txt", "nhat_ky_mo_bo.txt",
                                             "FIFA Mod Manager FC27.json", "le/Logs/log_15-03-2025.txt",
                                             "mm/Logs/mm3.log", "mm/Logs/mm4.log", "mm/Logs/mm5.log"}));
  EXPECT_TRUE(r->dropped_logs.empty());
  const std::string bytes = vnk::core::read_file(zip).value();
  EXPECT_EQ(r->total_size, bytes.size());
  auto entries = read_zip(bytes);
  ASSERT_EQ(entries.size(), 8u);
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].size, r->files[i].size);
  EXPECT_EQ(entries[1].content, "ghi chú C:\\Users\\<user>\\x");
  EXPECT_EQ(entries[2].content, "kho \"C:\\Users\\<user>\\FIFA Mod Manager\\Mods\\FC27\"\r\n");
  // In JSON text the path separators are doubled, and the masking has to find the name between
  // those too.
  EXPECT_EQ(entries[3].content, "{\"ModLibraryPath\": \"C:\\\\Users\\\\<user>\\\\lib\"}");
  EXPECT_EQ(entries[4].content, "le new C:\\Users\\<user>\\Desktop");

  auto info = vnk::core::parse_json_strict_ordered(entries[0].content).value();
  std::vector<std::string> keys;
  for (auto& [k, v] : info.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "pack_id", "game", "game_tu", "game_dir", "game_version",
                                            "preflight", "mod_library_path", "mod_library_source", "library_mods",
                                            "windows_version", "collected_at"}));
  EXPECT_EQ(info["name"], "VN Pack #1.2.0");
  EXPECT_EQ(info["game"], "FC27");
  EXPECT_EQ(info["game_tu"], "1.2.0");
#ifdef _WIN32
  // The scratch folder lies in the user's own folder there, and its name is masked.
  EXPECT_EQ(info["game_dir"], mask_user_names(game_.string(), std::nullopt));
  EXPECT_NE(info["game_dir"].get<std::string>().find("\\<user>\\"), std::string::npos);
#else
  EXPECT_EQ(info["game_dir"], game_.string());
#endif
  EXPECT_EQ(info["game_version"]["file_version"], vnk::core::OrderedJson::array({1, 0, 140, 25370}));
  EXPECT_EQ(info["game_version"]["string_product_version"], "1.0.140.25370");
  EXPECT_EQ(info["preflight"][0]["message"], "C:\\Users\\<user>\\Desktop\\pack");
  EXPECT_EQ(info["mod_library_path"], "C:\\Users\\<user>\\lib");
  EXPECT_EQ(info["mod_library_source"], "cấu hình Mod Manager");
  EXPECT_EQ(info["library_mods"], vnk::core::OrderedJson::array());
  EXPECT_EQ(info["windows_version"], "Microsoft Windows [Version 10.0.22631.4460]");
  EXPECT_EQ(info["collected_at"], "2026-12-15T19:00:00Z");
  EXPECT_TRUE(entries[0].content.starts_with("{\n  \"name\": "));

  // A second report of the same second gets its own file.
  auto again = write("", zip);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->zip_path, tmp_ / "app" / "bao_loi" / "VNK_bao_loi_20261215190000_2.zip");
  EXPECT_EQ(vnk::core::read_file(zip).value(), bytes);

  auto answer = report_answer_json(*again);
  EXPECT_EQ(answer.dump().substr(0, 30), R"({"dropped_logs":[],"files":[{")");
  EXPECT_EQ(answer["zip_path"], again->zip_path.string());
  EXPECT_EQ(answer["files"][1], (vnk::core::Json{{"name", "ghi_chu.txt"}, {"size", 0}}));
}

TEST_F(WriteReport, MinimalPackAndOddPaths) {
#ifdef _WIN32
  GTEST_SKIP() << "a narrow path is read in the code page there, so no folder name is invalid UTF-8, and the "
                  "scratch folder has a drive, which names a mod library";
#endif
  fs::remove(mm_ / "nhat_ky_mo_bo.txt");
  fs::remove(mm_ / "FIFA Mod Manager FC27.json");
  write_bytes(mm_ / "FIFA Mod Manager FC27.json.bak", "");
  fs::remove(mm_ / "FIFA Mod Manager FC26.json");
  fs::remove_all(mm_ / "Logs");
  fs::remove_all(main_ / "le" / "Logs");
  // The byte FF cannot occur in UTF-8. JSON text must be UTF-8, so the report shows the
  // replacement character in its place.
  m_.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", "Install Dir", (tmp_ / "bad\xff").string());
  vnk::test::write_game_install(tmp_ / "bad\xff", {});
  auto r = write("", tmp_ / "r.zip");
  ASSERT_TRUE(r) << launch_error_display(r.error());
  ASSERT_EQ(r->files.size(), 2u);
  EXPECT_EQ(r->files[1], (ReportFile{"ghi_chu.txt", 0}));
  auto info = vnk::core::parse_json_strict(read_zip(vnk::core::read_file(tmp_ / "r.zip").value())[0].content).value();
  EXPECT_EQ(info["game_dir"], (tmp_ / "bad").string() + "\xEF\xBF\xBD");
  EXPECT_TRUE(info["mod_library_path"].is_null());
  EXPECT_TRUE(info["mod_library_source"].is_null());

  // The folder for the zip cannot be made.
  write_bytes(tmp_ / "file", "x");
  auto blocked = write("", tmp_ / "file" / "r.zip");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(launch_error_display(blocked.error()),
            "Không tạo được thư mục chứa báo cáo \"" + (tmp_ / "file").string() + "\": Not a directory (os error 20)");
}

TEST_F(WriteReport, LogsOverTheBudgetAreLeftOutOldestFirst) {
  log(mm_ / "Logs" / "mm3.log", 1003, std::string(8 * MiB, '3'));
  log(mm_ / "Logs" / "mm4.log", 1004, std::string(8 * MiB, '4'));
  log(mm_ / "Logs" / "mm5.log", 1005, std::string(8 * MiB, '5'));
  auto r = write("", tmp_ / "r.zip");
  ASSERT_TRUE(r);
  // The small Live Editor log is at the front and goes first, which does not help against 24 MiB;
  // dropping mm3.log leaves 16 MiB, which fits in 20.
  EXPECT_EQ(r->dropped_logs, (std::vector<std::string>{"le/Logs/log_15-03-2025.txt", "mm/Logs/mm3.log"}));
  EXPECT_LE(r->total_size, kReportBudget);
  EXPECT_EQ(r->files.back(), (ReportFile{"mm/Logs/mm5.log", 8 * MiB}));
}

}  // namespace
