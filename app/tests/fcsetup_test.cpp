/*
 * Checks how the game's fcsetup.ini is found, read and rewritten so that the game runs borderless.
 * The small text functions are tested on tables of input and result; fix_display_mode is then run
 * whole, on a temporary folder with a fake process list and clock. It needs an open pack, a closed
 * game and a readable ini file, and it saves a backup before it writes.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app_parts.hpp"
#include "program/app_state.hpp"
#include "fake_machine.hpp"
#include "packs/fcsetup.hpp"
#include "packs/pack_status.hpp"
#include "packs/packs.hpp"
#include "program/settings.hpp"
#include "support/game_tree.hpp"
#include "command_call.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::app;
namespace fs = std::filesystem;

namespace {

using fixtures::answer_error;
using fixtures::file_text;

struct Fixture : fixtures::AppParts {
  Fixture() {
    using namespace std::chrono;
    // Backup names carry the time to the second, so this fixed clock gives
    // fcsetup_20250307090502.ini.
    fake.clock.set_wall(sys_days{year{2025} / 3 / 7} + hours{9} + minutes{5} + seconds{2});
  }
  fs::path ini() const { return env.root() / "EA SPORTS FC 27" / "fcsetup.ini"; }
  fs::path backups() const { return env.app_data() / "sao_luu"; }
  // Writes a pack to disk and makes it the current one; without this fix_display_mode stops at its
  // first check.
  void select(const test::PackTree& tree = {}) {
    test::write_pack_tree(dir / "Pack", tree);
    state.current_pack_slot.set(open_pack_at((dir / "Pack").string()));
  }
  std::string fix_error() {
    auto r = fix_display_mode(state, machine);
    return r ? "<ok>" : r.error();
  }
};

}  // namespace

// A line whose value is not a whole number in range is passed over and the search goes on: `yes`
// then 1 gives 1, and `4 = 5` then 6 gives 6. Keys match in any letter case but in full, so
// FULLSCREEN_MODE does not count. Unicode spaces are trimmed too, and a number one past the 64-bit
// range gives nothing instead of being clamped.
TEST(GameSettingsFile, ReadIniInt) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"FULLSCREEN = yes\nFULLSCREEN = 1\n", 1},
      {" fullscreen=+2 ", 2},
      {"FULLSCREEN = 1.0", std::nullopt},
      {"FULLSCREEN = -0", 0},
      {"FULLSCREEN = 9223372036854775807", INT64_MAX},
      {"FULLSCREEN = 9223372036854775808", std::nullopt},
      {"FULLSCREEN = -9223372036854775808", INT64_MIN},
      {"FULLSCREEN = +-1", std::nullopt},
      {"FULLSCREEN = +", std::nullopt},
      {"FULLSCREEN = ", std::nullopt},
      {"FULLSCREEN_MODE = 1\nFULLSCREEN\n", std::nullopt},
      {"[display]\r\n\u3000FULLSCREEN\u00A0=\t7\r\n", 7},
      {"FULLSCREEN = 3\r", 3},  // a CR without LF stays in the line; it is white space
      {"A = 1 = 2\nFULLSCREEN = 4 = 5\nFULLSCREEN=6", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ini_int(c.text, "FULLSCREEN"), c.want) << c.text;
}

TEST(GameSettingsFile, LinesAndFileNames) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(ini_lines(""), V{});
  EXPECT_EQ(ini_lines("a\r\nb\n\nc"), (V{"a", "b", "", "c"}));
  // Only one CR is taken off with the LF; a second one stays in the line. A final line end adds no
  // empty line.
  EXPECT_EQ(ini_lines("a\r\r\n\n"), (V{"a\r", ""}));

  // Trailing slashes and `/.` are ignored, while `..`, a root or a bare drive has no name. A byte
  // that is not UTF-8 becomes the replacement character U+FFFD.
  struct Case {
    std::string path, name;
  } cases[] = {{"/a/b.fifamod", "b.fifamod"}, {"/a/b/", "b"}, {"/a/b/.", "b"}, {"/a/..", ""}, {"/", ""},
               {"C:\\", ""},                  {"C:", ""},     {"", ""},         {"x\xFF", "x\xEF\xBF\xBD"}};
  for (const auto& c : cases) EXPECT_EQ(file_name_text(c.path), c.name) << c.path;
}

TEST(GameSettingsFile, IniPathFollowsTheSettingsFolder) {
  Fixture f;
  EXPECT_EQ(fcsetup_ini_path(f.state), f.ini());
  struct Case {
    std::string settings_dir;
    std::optional<fs::path> want;
  } cases[] = {
      {"/games/FC/settings", fs::path("/games/FC/fcsetup.ini")},
      {"/games/FC/settings//", fs::path("/games/FC/fcsetup.ini")},
      {"C:\\", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) {
    // The ini file lies beside the settings folder, so the folder's parent is used. A root such as
    // `/` or `C:\` has no parent and gives no path.
    f.state.settings.with([&](Settings& s) { s.settings_dir = c.settings_dir; });
    EXPECT_EQ(fcsetup_ini_path(f.state), c.want) << c.settings_dir;
  }
}

// A matching line is replaced whole, which drops its spacing and a trailing note, and repeated
// keys are all rewritten. A key without `=` stays and counts as missing, so its setting is
// appended. One CRLF in the input turns all line ends into CRLF, and the text ends with a line end
// only if it did before.
TEST(DisplayModeFix, RewriteTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"[x]\r\nFullScreen=0\r\nRES = 1080\r\nWINDOWED_BORDERLESS = 0\r\n",
       "[x]\r\nFULLSCREEN = 1\r\nRES = 1080\r\nWINDOWED_BORDERLESS = 1\r\n"},
      {"A = 1\n", "A = 1\nFULLSCREEN = 1\nWINDOWED_BORDERLESS = 1\n"},
      {"", "FULLSCREEN = 1\nWINDOWED_BORDERLESS = 1"},
      {"A = 1\nB = 2\r\nC = 3", "A = 1\r\nB = 2\r\nC = 3\r\nFULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 1"},
      {"FULLSCREEN=0\nfullscreen = 0\n", "FULLSCREEN = 1\nFULLSCREEN = 1\nWINDOWED_BORDERLESS = 1\n"},
      {"FULLSCREEN_MODE = 1\nFULLSCREEN\nWINDOWED_BORDERLESS=0\n",
       "FULLSCREEN_MODE = 1\nFULLSCREEN\nWINDOWED_BORDERLESS = 1\nFULLSCREEN = 1\n"},
      {"  fullscreen  =  0 ; note\n", "FULLSCREEN = 1\nWINDOWED_BORDERLESS = 1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_display_mode(c.in), c.out) << c.in;

  // Slot 0 stands for FULLSCREEN and slot 1 for WINDOWED_BORDERLESS. The commented-out line leaves
  // its slot false, which is how the rewrite knows what to append.
  std::array<bool, 2> found{};
  EXPECT_EQ(map_display_mode_line("# FULLSCREEN = 0", found), "# FULLSCREEN = 0");
  EXPECT_EQ(map_display_mode_line(" windowed_borderless= 0 = 1", found), "WINDOWED_BORDERLESS = 1");
  EXPECT_EQ(found, (std::array<bool, 2>{false, true}));
}

TEST(DisplayModeFix, RefusalsLeaveTheFileAlone) {
  {
    Fixture f;
    EXPECT_EQ(f.fix_error(), "Không tìm thấy bản Mod.");
  }
  // The FC26 file in the pack decides which game counts: with it only FC26.exe blocks the fix,
  // without it only FC27.exe. The whole process name is compared, in any letter case. Rows not
  // refused get as far as the missing ini file and show that error.
  struct Running {
    std::string process;
    bool fc26;
    bool refused;
  } running[] = {{"fc27.EXE", false, true}, {"FC26.exe", false, false}, {"FC26.EXE", true, true},
                 {"FC27.exe", true, false}, {"xFC27.exe", false, false}};
  for (const auto& r : running) {
    Fixture f;
    test::PackTree t;
    if (r.fc26) t.mm_files["FIFA Mod Manager FC26.json"] = "{}";
    f.select(t);
    f.fake.processes.add(r.process);
    EXPECT_EQ(f.fix_error(), r.refused ? "Game đang mở. Hãy thoát game rồi bấm lại."
                                       : "Chưa có file cài đặt của game. Hãy mở game một lần, thoát ra rồi bấm lại.")
        << r.process;
  }

  Fixture f;
  f.select();
  f.state.settings.with([](Settings& s) { s.settings_dir = "C:\\"; });
  EXPECT_EQ(f.fix_error(), "Không tìm thấy thư mục cài đặt của game.");
  f.state.settings.with([](Settings& s) { s.settings_dir.reset(); });

  // The lone byte C3 is not valid UTF-8, and such a file gets the same answer as a missing one.
  test::write_bytes(f.ini(), "FULLSCREEN = 1\n\xC3\n");
  EXPECT_EQ(f.fix_error(), "Chưa có file cài đặt của game. Hãy mở game một lần, thoát ra rồi bấm lại.");

  test::write_bytes(f.ini(), "FULLSCREEN = 1\n");
  test::write_bytes(f.backups(), "a file where the folder belongs");
  // Creating the folder here first gives the system's own error text to compare with. The ini file
  // lacks the borderless line, so finding it unchanged proves that the failed backup stopped the
  // rewrite.
  auto expected = core::create_dirs(f.backups());
  ASSERT_FALSE(expected);
  EXPECT_EQ(f.fix_error(), expected.error());
  EXPECT_EQ(file_text(f.ini()), "FULLSCREEN = 1\n");
}

TEST(DisplayModeFix, BacksUpRewritesAndAnswersTheStatus) {
  Fixture f;
  f.select();
  test::write_bytes(f.ini(), "FULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 0\r\n");
  auto status = fix_display_mode(f.state, f.machine);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(file_text(f.ini()), "FULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 1\r\n");
  // The backup holds the bytes from before the rewrite, with the 0 still in place.
  EXPECT_EQ(file_text(f.backups() / "fcsetup_20250307090502.ini"), "FULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 0\r\n");
  EXPECT_EQ(*status, pack_info(f.state, f.machine));
  EXPECT_EQ((*status)["display_mode"], "borderless");

  // Within the same second: a new numbered backup, the first one kept.
  test::write_bytes(f.ini(), "FULLSCREEN = 0\n");
  ASSERT_TRUE(fix_display_mode(f.state, f.machine));
  EXPECT_EQ(file_text(f.backups() / "fcsetup_20250307090502.ini"), "FULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 0\r\n");
  EXPECT_EQ(file_text(f.backups() / "fcsetup_20250307090502_2.ini"), "FULLSCREEN = 0\n");
  // One second later the stamp ends in 03 and needs no number. The file already had both settings
  // by now, and it is backed up all the same.
  f.fake.clock.advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(fix_display_mode(f.state, f.machine));
  EXPECT_TRUE(fs::exists(f.backups() / "fcsetup_20250307090503.ini"));
}
