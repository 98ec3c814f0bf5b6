/*
 * Fills scratch folders with small files of chosen names and modification times, then checks which
 * of them the save list, the newest-save search and the squad file list pick, and in what order.
 * The names decide what kind of save a file is, and the times decide the order, so each test sets
 * both itself and does not depend on the clock. The last tests compare paths as plain text, with
 * no folder on disk behind them.
 */
#include "vnk/save/saves.hpp"

#include <chrono>
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "support/save_writer.hpp"
#include "test_util.hpp"

namespace vnk::save {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

#ifdef _WIN32
// To the millisecond, and folders' too, which Windows' C runtime does not set.
void set_time_ms(const fs::path& p, std::int64_t unix_ms) {
  // A FILETIME counts steps of 100 nanoseconds from 1601. The constant is 1970 on that scale and a
  // millisecond is 10,000 steps, so times before 1970, such as -5000 ms, still give a positive
  // count.
  const auto ticks = static_cast<std::uint64_t>(116444736000000000 + unix_ms * 10000);
  const FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // Windows opens a folder this way only with FILE_FLAG_BACKUP_SEMANTICS; without it the tests
  // could not date their folders.
  const HANDLE h = ::CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << p;
  EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &t)) << p;
  ::CloseHandle(h);
}
#else
void set_time_ms(const fs::path& p, std::int64_t unix_ms) {
  // last_write_time takes a time of the file clock, whose epoch may differ from that of Unix time,
  // so the value is converted and not just cast.
  const auto sys = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(unix_ms));
  fs::last_write_time(p, std::chrono::file_clock::from_sys(sys));
}
#endif

// 300 bytes hold the whole title field, which ends at byte 82, and give the JSON test a known
// size.
std::string save_head(std::string_view title) {
  test::CareerSaveDef def;
  def.title = std::string(title);
  return test::write_career_save(def).substr(0, 300);
}

TEST(SaveList, FiltersTitlesTimesAndOrder) {
  ScratchDir dir;
  const auto write = [&](std::string_view name, std::string_view bytes, std::int64_t ms) {
    set_time_ms(dir.write(name, bytes), ms);
  };
  // The first two files share a time, so their names decide: CmMgrC02 comes before CmMgrC01. The
  // next three have no readable header and are listed with an empty title. The two from
  // 1900000000000 would lead the list if their names were accepted.
  write("CmMgrC01", save_head("Mùa giải 1"), 1700000000123);
  write("CmMgrC02", save_head(std::string(70, 'x')), 1700000000123);
  write("CmPlyrL07", "FBCHUNKS", 1600000000000);
  write("CmMgrL5", "short", 1800000000999);
  write("CmPlyrC1", "not a chunked file at all, just some bytes", -5000);
  write("cmmgrc99", save_head("lower case"), 1900000000000);
  write("Squads2024", save_head("squad"), 1900000000000);
  fs::create_directory(dir.path() / "CmMgrC_folder");
#ifndef _WIN32  // links on Windows are reparse points, made through the platform layer
  fs::create_symlink(dir.path() / "CmMgrC01", dir.path() / "CmMgrC_link");
#endif

  const auto list = collect_save_list(dir.path());
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.file_name);
  EXPECT_EQ(names, (std::vector<std::string>{"CmMgrL5", "CmMgrC02", "CmMgrC01", "CmPlyrL07", "CmPlyrC1"}));

  const SaveListEntry& newest = list[0];
  EXPECT_EQ(newest.title, "");
  EXPECT_EQ(newest.size, 5u);
  // The milliseconds survive in modified_ms, while the text is cut to whole seconds: 999 ms do not
  // round up to 08:00:01.
  EXPECT_EQ(newest.modified_ms, 1800000000999u);
  EXPECT_EQ(newest.modified, "2027-01-15T08:00:00Z");
  EXPECT_EQ(newest.path, core::path_text(dir.path() / "CmMgrL5"));
  EXPECT_EQ(list[1].title, std::string(64, 'x'));  // cut at 64 bytes
  EXPECT_EQ(list[2].title, "Mùa giải 1");
  EXPECT_EQ(list[3].title, "");
  EXPECT_EQ(list[4].modified_ms, 0u);  // before 1970
  EXPECT_EQ(list[4].modified, "1970-01-01T00:00:00Z");
  EXPECT_EQ(list[4].title, "");

  const core::Json json = list_saves(dir.path());
  ASSERT_TRUE(json.is_array());
  ASSERT_EQ(json.size(), 5u);
  // The path is put through the JSON writer as well, so that backslashes of a Windows path are
  // escaped alike on both sides.
  EXPECT_EQ(core::json_compact(json[2]),
            R"({"file_name":"CmMgrC01","modified":"2023-11-14T22:13:20Z","modified_ms":1700000000123,"path":)" +
                core::json_compact(core::Json(core::path_text(dir.path() / "CmMgrC01"))) +
                R"(,"size":300,"title":"Mùa giải 1"})");
}

// A missing folder is no error: the list is empty, no save is the newest, and the squad files
// already given are returned unchanged.
TEST(SaveList, MissingFolder) {
  ScratchDir dir;
  EXPECT_EQ(list_saves(dir.path() / "none"), core::Json::array());
  EXPECT_FALSE(is_newest_career_save(dir.path() / "none", dir.path() / "none" / "CmMgrC01"));
  EXPECT_EQ(list_squad_files({"/pack/Squads1"}, dir.path() / "none"), (std::vector<fs::path>{"/pack/Squads1"}));
}

TEST(SaveNames, PrefixTests) {
  EXPECT_TRUE(is_career_save_name("CmMgrC20240101"));
  EXPECT_TRUE(is_career_save_name("CmPlyrC1"));
  EXPECT_FALSE(is_career_save_name("CmMgrL1"));
  EXPECT_FALSE(is_career_save_name("cmmgrc1"));
  EXPECT_TRUE(is_manager_career_save_name("CmMgrC1"));
  EXPECT_FALSE(is_manager_career_save_name("CmPlyrC1"));
  EXPECT_TRUE(is_squads_name("Squads2024"));
  EXPECT_FALSE(is_squads_name("squads2024"));
  EXPECT_TRUE(is_listed_save_name("CmPlyrL1"));
  EXPECT_FALSE(is_listed_save_name("Squads1"));
}

TEST(SaveList, NewestCareerSaveAndSquadFiles) {
  ScratchDir dir;
  set_time_ms(dir.write("CmMgrC01", "a"), 1000);
  set_time_ms(dir.write("CmMgrL01", "a"), 5000);  // not a Career save
  set_time_ms(dir.write("CmPlyrC01", "a"), 2000);
  EXPECT_TRUE(is_newest_career_save(dir.path(), dir.path() / "CmPlyrC01"));
  EXPECT_FALSE(is_newest_career_save(dir.path(), dir.path() / "CmMgrC01"));
  EXPECT_FALSE(is_newest_career_save(dir.path(), dir.path() / "CmMgrL01"));
  // The same file spelt with a doubled separator and a "." still counts as the newest, so paths
  // are matched by components and not as text.
  EXPECT_TRUE(is_newest_career_save(dir.path(), core::path_from_utf8(core::path_text(dir.path()) + "//./CmPlyrC01")));

  EXPECT_EQ(newest_career_save(dir.path()), dir.path() / "CmPlyrC01");

  // Only regular files take part: a newer folder or link with a Career save name does not.
  fs::create_directory(dir.path() / "CmMgrC_folder");
  set_time_ms(dir.path() / "CmMgrC_folder", 3000);
#ifndef _WIN32  // links on Windows are reparse points, made through the platform layer
  fs::create_symlink(dir.path() / "CmMgrC01", dir.path() / "CmMgrC_link");
#endif
  EXPECT_TRUE(is_newest_career_save(dir.path(), dir.path() / "CmPlyrC01"));
  EXPECT_FALSE(is_newest_career_save(dir.path(), dir.path() / "CmMgrC_folder"));

  // Equal times: the greater name, whatever the listing's order.
  set_time_ms(dir.write("CmMgrC02", "a"), 2000);
  // CmMgrC02 now has the same time, 2000, but P sorts after M, so CmPlyrC01 stays. CmPlyrC010 then
  // wins as the longer name with the same start.
  EXPECT_EQ(newest_career_save(dir.path()), dir.path() / "CmPlyrC01");
  set_time_ms(dir.write("CmPlyrC010", "a"), 2000);
  EXPECT_EQ(newest_career_save(dir.path()), dir.path() / "CmPlyrC010");
  EXPECT_EQ(newest_career_save(dir.path() / "none"), std::nullopt);

  EXPECT_EQ(list_squad_files({"/pack/a"}, dir.path()), (std::vector<fs::path>{"/pack/a"}));
  set_time_ms(dir.write("Squads1", "a"), 1000);
  set_time_ms(dir.write("Squads2", "a"), 3000);
  // Newer than Squads2, yet left out for its lower-case name, as is the folder below for not being
  // a file. Of the folder's squad files just the newest is added, after the given paths.
  set_time_ms(dir.write("squads3", "a"), 9000);
  fs::create_directory(dir.path() / "Squads_folder");
  set_time_ms(dir.path() / "Squads_folder", 9000);
  EXPECT_EQ(list_squad_files({"/pack/a", "/pack/b"}, dir.path()),
            (std::vector<fs::path>{"/pack/a", "/pack/b", dir.path() / "Squads2"}));
}

// Both slashes separate, and empty or "." components drop out. A ".." stays as it is, letter case
// counts, and a leading root makes a path different from a relative one.
TEST(SaveList, PathComponents) {
  EXPECT_TRUE(same_path_components(R"(C:\Users\A\settings\CmMgrC01)", "C:/Users/A/settings//CmMgrC01"));
  EXPECT_TRUE(same_path_components(R"(C:\a\.\b)", R"(C:\a\b\)"));
  EXPECT_FALSE(same_path_components(R"(C:\a\..\a\b)", R"(C:\a\b)"));
  EXPECT_FALSE(same_path_components(R"(C:\a\B)", R"(C:\a\b)"));
  EXPECT_FALSE(same_path_components("/a/b", "a/b"));
}

TEST(SaveList, DirectlyInFolder) {
  const std::string settings = R"(C:\Users\A\Documents\EA SPORTS FC 27\settings)";
  struct Case {
    std::string path;
    bool inside;
  };
  // Inside means that the path without its last component equals the folder, compared as text in
  // the same way.
  const Case cases[] = {
      {settings + R"(\CmMgrC01)", true},
      {"C:/Users/A/Documents/EA SPORTS FC 27/settings//./CmMgrC01", true},
      {settings + R"(\sub\CmMgrC01)", false},    // a sub-folder
      {"CmMgrC01", false},                       // a bare name
      {R"(C:\Users\A\Documents\other\CmMgrC01)", false},
      {settings + R"(\..\settings\CmMgrC01)", false},  // ".." is not resolved
      {settings + R"(\..)", false},
      {settings, false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_directly_in_folder(c.path, settings), c.inside) << c.path;
}

}  // namespace
}  // namespace vnk::save
