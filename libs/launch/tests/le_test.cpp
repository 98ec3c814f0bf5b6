/*
 * Pins how a Live Editor folder is recognised and how its version is read, compared and mapped to
 * a game edition. Text rules are checked first on plain strings; the folder tests then write small
 * trees to a scratch folder and pass them through the same steps as real ones: find the program
 * files, read the version, build the hit. The last two tests cover the folder spellings used for
 * comparing and for display. Each folder test makes its own scratch folder, so no test depends on
 * another.
 */
#include <gtest/gtest.h>

#include "le_folder.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "support/links.hpp"
#include "vnk/launch/le.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::test::LiveEditorTree;
using vnk::test::ScratchDir;
using vnk::test::version_info;
using vnk::test::write_bytes;
using vnk::test::write_live_editor;

namespace {

using Numbers = std::vector<std::uint32_t>;

// Turns an ordering into a sign, so that a failed comparison prints something readable.
std::string order_text(std::strong_ordering o) { return o < 0 ? "<" : o > 0 ? ">" : "="; }

}  // namespace

TEST(LiveEditorVersions, NormalisingDottedVersions) {
  struct Case {
    const char* text;
    bool commas;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"v26.2.1", false, "26.2.1"},
      {" Vv26.2 ", false, "26.2"},
      {"26,2,1,0", true, "26.2.1"},
      {"26,2,1,0", false, std::nullopt},
      {"26.1.0.0", false, "26.1.0"},
      {"26.1.0.3", false, "26.1.0.3"},
      {"026. 04", false, "26.4"},
      {"1.0", false, "1.0"},
      {"26", false, std::nullopt},
      {"0.1", false, std::nullopt},
      {"1.2.3.4.5", false, std::nullopt},
      {"26..1", false, std::nullopt},
      {"26.1b", false, std::nullopt},
      {"26.4294967296", false, std::nullopt},
      {"vTU5", false, std::nullopt},
      {"v", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_dotted_version(c.text, c.commas), c.expected) << c.text;
}

TEST(LiveEditorVersions, ParsingComparingAndEditions) {
  EXPECT_EQ(parse_version("v1.5"), (Numbers{1, 5}));
  EXPECT_EQ(parse_version("26"), (Numbers{26}));
  // Parsing is looser than normalising: one number or five are accepted, and zeros are kept.
  EXPECT_EQ(parse_version(" 26.10.0.0.7 "), (Numbers{26, 10, 0, 0, 7}));
  EXPECT_EQ(parse_version("vTU5"), std::nullopt);
  EXPECT_EQ(parse_version("26,1"), std::nullopt);
  EXPECT_EQ(parse_version(""), std::nullopt);

  struct Case {
    std::optional<std::string> a, b;
    const char* expected;
  };
  // Parts compare as numbers, so 26.10 is above 26.9, and absent parts count as zero, so 26.1
  // equals 26.1.0. Unreadable text ranks the same as no version, below every real one here.
  const Case cases[] = {
      {"26.1", "26.1.0", "="}, {"26.1", "26.1.1", "<"}, {"26.10", "26.9", ">"},
      {"26.4", "26.4.0", "="}, {std::nullopt, "1", "<"}, {"garbage", std::nullopt, "="},
      {"v27", "26.99", ">"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(order_text(compare_versions(c.a, c.b)), c.expected) << c.a.value_or("-") << " vs " << c.b.value_or("-");

  EXPECT_EQ(edition_of_le_version("26.3.0"), GameEdition::Fc26);
  EXPECT_EQ(edition_of_le_version("v27"), GameEdition::Fc27);
  // Only the leading numbers 26 and 27 name an edition in these checks; a valid version such as
  // 25.1 gives none.
  EXPECT_EQ(edition_of_le_version("25.1"), std::nullopt);
  EXPECT_EQ(edition_of_le_version(std::nullopt), std::nullopt);
}

TEST(LiveEditorFolders, BothProgramFilesInAnyLetterCase) {
  ScratchDir tmp;
  write_live_editor(tmp / "lower", {.launcher = "launcher.exe", .dll = "fcliveeditor.dll"});
  write_live_editor(tmp / "only_launcher", {.dll = std::nullopt});
  write_live_editor(tmp / "dll_is_folder", {.dll = std::nullopt});
  // A folder that bears the library's name must not pass for the library file.
  std::filesystem::create_directories(tmp / "dll_is_folder" / "FCLiveEditor.DLL");
  write_live_editor(tmp / "with_log", vnk::test::live_editor_of_version("26.1"));

  auto lower = find_live_editor_files(tmp / "lower");
  ASSERT_TRUE(lower);
  // The path keeps the spelling found on disk rather than a fixed one.
  EXPECT_EQ(lower->launcher, tmp / "lower" / "launcher.exe");
  EXPECT_EQ(lower->changelog, std::nullopt);
  EXPECT_EQ(find_live_editor_files(tmp / "only_launcher"), std::nullopt);
  EXPECT_EQ(find_live_editor_files(tmp / "dll_is_folder"), std::nullopt);
  EXPECT_EQ(find_live_editor_files(tmp / "missing"), std::nullopt);
  EXPECT_EQ(find_live_editor_files(tmp / "with_log")->changelog, tmp / "with_log" / "changelog.txt");

  // Looks for the launcher alone, so it does not need the library, but the launcher must be a
  // file.
  EXPECT_EQ(launcher_in_dir(tmp / "lower"), tmp / "lower" / "launcher.exe");
  EXPECT_EQ(launcher_in_dir(tmp / "missing"), std::nullopt);
  std::filesystem::create_directories(tmp / "folder_named_launcher" / "Launcher.exe");
  EXPECT_EQ(launcher_in_dir(tmp / "folder_named_launcher"), std::nullopt);
}

TEST(LiveEditorFolders, VersionFromChangelogThenProgramFiles) {
  struct Case {
    const char* label;
    LiveEditorTree tree;
    std::optional<std::string> expected;
  };
  std::string twenty_lines;
  // Each round adds a line of text and a blank one, so a line appended afterwards is the 21st with
  // text and the 41st in all.
  for (int i = 0; i < 20; ++i) twenty_lines += "line " + std::to_string(i) + "\n\n";
  // The same four numbers fill both numeric versions, and the product text can be set apart from
  // them.
  const auto pe = [](std::array<std::uint16_t, 4> v, std::u16string product_text = {}) {
    return version_info(v, v, {}, std::move(product_text));
  };
  const Case cases[] = {
      {"changelog after a title", {.changelog = "Changelog\n\n  v26.3.0: fixes\n"}, "26.3.0"},
      {"changelog with a byte-order mark and CR LF", {.changelog = "\xEF\xBB\xBFV 26.2 :x\r\n"}, "26.2"},
      {"changelog versions have no range check", {.changelog = "v1.0:\n"}, "1.0"},
      {"a line without a colon, then one with",
       {.changelog = "v26.1 released\nversion: 3\nv26.4: ok\n"}, "26.4"},
      {"version beyond the 20th line falls to the program files",
       {.changelog = twenty_lines + "v26.9: late\n", .launcher_version = pe({26, 1, 0, 0})}, "26.1.0"},
      {"launcher 1.0.0.0 is no version; the library gives it",
       {.launcher_version = pe({1, 0, 0, 0}), .dll_version = pe({26, 1, 0, 0})}, "26.1.0"},
      {"product text with commas", {.launcher_version = pe({1, 0, 0, 0}, u"27, 0, 2, 0")}, "27.0.2"},
      {"no version resource anywhere", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps an earlier case's changelog from answering for a later
    // one.
    ScratchDir tmp;
    write_live_editor(tmp.path(), c.tree);
    auto files = find_live_editor_files(tmp.path());
    ASSERT_TRUE(files) << c.label;
    EXPECT_EQ(read_live_editor_version(*files), c.expected) << c.label;
  }
}

TEST(LiveEditorFolders, HitCarriesDisplayFolderVersionEditionAndSource) {
  ScratchDir tmp;
  write_live_editor(tmp / "LE", vnk::test::live_editor_of_version("27.1"));
  // The slash is added on purpose: paths with and without it compare unequal, so the check below
  // shows that the hit drops it.
  auto hit = make_live_editor_hit(vnk::core::path_from_utf8(vnk::core::path_text(tmp / "LE") + "/"), LeSource::Custom);
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, (LiveEditorHit{tmp / "LE", "27.1", GameEdition::Fc27, LeSource::Custom}));
  write_live_editor(tmp / "bare");
  // An unknown version leaves the edition empty but does not prevent the hit.
  EXPECT_EQ(make_live_editor_hit(tmp / "bare", LeSource::External)->game, std::nullopt);
  EXPECT_EQ(make_live_editor_hit(tmp / "nothing", LeSource::External), std::nullopt);
}

TEST(FolderKeys, ResolvedWhenTheFolderExists) {
  ScratchDir tmp;
  std::filesystem::create_directories(tmp / "Real");
  // The link check runs only where the link could be created.
  if (vnk::test::plant_folder_link(tmp / "Real", tmp / "link")) {
    EXPECT_EQ(folder_key(tmp / "link"), folder_key(tmp / "Real"));
  }
  EXPECT_EQ(folder_key(tmp / "Real" / ".." / "Real" / ""), folder_key(tmp / "Real"));
  // A folder that does not exist cannot be resolved, so its key comes from the text alone: lower
  // case, without the last separator.
  EXPECT_EQ(folder_key("C:\\Missing\\LE\\"), "c:\\missing\\le");
}

TEST(PlainDirPath, TrailingSeparators) {
  // All trailing separators go, not just one.
  EXPECT_EQ(plain_dir_path("/tmp/le//"), std::filesystem::path("/tmp/le"));
}
