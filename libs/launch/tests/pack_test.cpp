/*
 * Checks how open_pack turns a start path into a PackInfo: root, main, mm and le folders, name,
 * game edition, pack code, squads and mods. The OpenPack tests build throwaway folder trees, open
 * them through open_ok or error_text, and compare the fields or the error message with what the
 * tree should give. Two of them also pass the result on to pack_json. The last two tests call the
 * counting, file-name and JSON-reading helpers directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "pack_files.hpp"
#include "support/game_tree.hpp"
#include "vnk/launch/pack.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::test::PackTree;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;
using vnk::test::write_pack_tree;

namespace {

// A failed open is recorded without stopping the test, and an empty PackInfo comes back, so the
// caller's comparisons still run without reading a value that is not there.
PackInfo open_ok(const fs::path& p) {
  auto r = open_pack(p);
  EXPECT_TRUE(r.has_value()) << (r ? "" : launch_error_display(r.error()));
  return r ? *r : PackInfo{};
}

std::string error_text(const fs::path& p) {
  auto r = open_pack(p);
  EXPECT_FALSE(r.has_value());
  return r ? "" : launch_error_display(r.error());
}

// The path goes into the message as given, so callers must pass the cleaned-up folder that
// open_pack should report, not the start path they opened.
std::string not_found_text(const fs::path& p) {
  return "Không tìm thấy bản Mod (Main\\mm\\FIFA Mod Manager.exe hoặc mm\\FIFA Mod Manager.exe) từ \"" + p.string() +
         "\".";
}

// Runs `fn` with the working folder set to `dir`.
template <typename Fn>
void in_folder(const fs::path& dir, Fn fn) {
  // The working folder belongs to the whole process, so it must be put back before later code uses
  // relative paths. A fatal gtest assertion inside `fn` returns from `fn` alone, so the restore
  // still runs; `fn` must not throw, though.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  fn();
  fs::current_path(before);
}

}  // namespace

TEST(OpenPack, FindsTheRootFromEveryStartPath) {
  ScratchDir tmp;
  const fs::path root = tmp / "Packs" / "P";
  write_pack_tree(root, PackTree{.nested = true});
  fs::create_directories(root / "Main" / "mm" / "Mods" / "X");

  struct Case {
    fs::path start;
    fs::path root;
    fs::path main_dir;
  };
  // Starts may be the root, a folder inside it or the mod manager file itself. In the path with
  // dots, Packs/X does not exist, so X/.. has to be reduced without entering X to arrive at P.
  const Case cases[] = {
      {root, root, root / "Main"},
      {root / "Main", root, root / "Main"},
      {root / "Main" / "mm", root, root / "Main"},
      {root / "Main" / "mm" / "Mods", root, root / "Main"},
      {root / "Main" / "mm" / "FIFA Mod Manager.exe", root, root / "Main"},
      {root / "Main" / "mm" / "Mods" / ".", root, root / "Main"},
      {root.parent_path() / "X" / ".." / "P" / "." / "", root, root / "Main"},
      // Four levels below the root the Main folder is not replaced by its parent.
      {root / "Main" / "mm" / "Mods" / "X", root / "Main", root / "Main"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.string());
    PackInfo p = open_ok(c.start);
    // Path equality compares element by element without touching the disk, so a leftover dot or
    // trailing separator in the result would fail here.
    EXPECT_EQ(p.root, c.root);
    EXPECT_EQ(p.main_dir, c.main_dir);
    EXPECT_EQ(p.mm_dir, c.main_dir / "mm");
    EXPECT_EQ(p.le_dir, c.main_dir / "le");
  }
  // The name follows the root that was settled on: starting from X that is Main, so the pack is
  // called Main and not P.
  EXPECT_EQ(open_ok(root / "Main" / "mm" / "Mods" / "X").name, "Main");
}

TEST(OpenPack, FlatPacksAndRelativePaths) {
  ScratchDir tmp;
  write_pack_tree(tmp / "Flat", PackTree{.nested = false});
  PackInfo flat = open_ok(tmp / "Flat" / "mm");
  EXPECT_EQ(flat.root, tmp / "Flat");
  EXPECT_EQ(flat.main_dir, tmp / "Flat");
  EXPECT_EQ(flat.name, "Flat");

  // A flat pack named Main inside a folder: the parent holds Main/mm, so it is the root.
  write_pack_tree(tmp / "Outer" / "Main", PackTree{.nested = false});
  PackInfo outer = open_ok(tmp / "Outer" / "Main" / "mm");
  EXPECT_EQ(outer.root, tmp / "Outer");
  EXPECT_EQ(outer.main_dir, tmp / "Outer" / "Main");

  in_folder(tmp / "Outer", [&] {
    // The start is relative to Outer, so it means tmp / Flat; the expected root is that full path
    // with no `..` left in it.
    PackInfo rel = open_ok(fs::path("..") / "Flat");
    EXPECT_EQ(rel.root, tmp / "Flat");
  });
}

TEST(OpenPack, FixedNamesMatchIgnoringAsciiCase) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so nothing below runs on Windows.
  GTEST_SKIP() << "the Windows file system ignores case itself: any spelling opens the folder, and is kept";
#endif
  ScratchDir tmp;
  // The expected paths keep the spelling found on disk, because on a case-sensitive file system
  // "Main" would not open the folder "main".
  write_bytes(tmp / "P" / "main" / "MM" / "fifa mod manager.EXE", "MZ");
  write_bytes(tmp / "P" / "main" / "LE" / "launcher.exe", "MZ");
  PackInfo p = open_ok(tmp / "P");
  EXPECT_EQ(p.main_dir, tmp / "P" / "main");
  EXPECT_EQ(p.mm_dir, tmp / "P" / "main" / "MM");
  EXPECT_TRUE(p.has_live_editor);
}

TEST(OpenPack, FailuresNameTheSearchedPath) {
  ScratchDir tmp;
  // Neither folder exists, yet the message must name tmp / gone, so `..` is resolved even when
  // nothing is there.
  const fs::path missing = tmp / "nothing" / ".." / "gone";
  EXPECT_EQ(error_text(missing), not_found_text(tmp / "gone"));
  fs::create_directories(tmp / "empty");
  write_bytes(tmp / "empty" / "note.txt", "x");
  EXPECT_EQ(error_text(tmp / "empty"), not_found_text(tmp / "empty"));
  // A file stands for its folder.
  EXPECT_EQ(error_text(tmp / "empty" / "note.txt"), not_found_text(tmp / "empty"));
}

TEST(OpenPack, NameTitleUpdateMarkAndLiveEditor) {
  ScratchDir tmp;
  struct Case {
    std::string folder;
    std::optional<std::string> game_tu;
  };
  // Text after the mark becomes game_tu without its outer blanks: "Pack FC26 #TU 5 " gives "TU 5",
  // while the name keeps the trailing blank. "A#B#" has nothing after its last mark and gives no
  // value.
  const Case cases[] = {
#ifndef _WIN32
      {"Pack FC26 #TU 5 ", "TU 5"},  // Windows names cannot end in a blank
#endif
      {"Pack FC26 #TU 6", "TU 6"}, {"A#B#", std::nullopt}, {"Plain", std::nullopt}};
  for (const Case& c : cases) {
    write_pack_tree(tmp / c.folder, PackTree{.live_editor = c.folder == "Plain"});
    PackInfo p = open_ok(tmp / c.folder);
    EXPECT_EQ(p.name, c.folder);
    EXPECT_EQ(p.game_tu, c.game_tu) << c.folder;
    EXPECT_EQ(p.has_live_editor, c.folder == "Plain");
  }
}

TEST(OpenPack, PackCodeSquadsAndMods) {
  ScratchDir tmp;
  PackTree tree;
  // The code is the first line with text on it, trimmed. After the byte order mark come an empty
  // line and a blank one, then "  VNK-26 \r" gives "VNK-26"; "second" is ignored.
  tree.ma_goi = "\xEF\xBB\xBF\n  \r\n  VNK-26 \r\nsecond\r\n";
  tree.mods_folder = "VNK-26";
  // A squad file name must start with "squads" in any ASCII case, which leaves out "squad1".
  tree.squads = {"Squads20250101", "SQUADS.bak", "squad1", "Squads"};
  tree.mods = {{"b.fifamod", 9318658}, {"A.FIFAMOD", 9326777}, {"c.fifamod.12", 1}, {"d.fifamod.12a", 1},
               {"readme.txt", std::nullopt}};
#ifndef _WIN32
  tree.mods.push_back({"e.fifamod.", 1});  // Windows names cannot end in a dot
#endif
  write_pack_tree(tmp / "P", tree);
  // Swaps the Squads file for a folder of the same name, which must not be listed as a squad. The
  // file has to go first, since create_directories cannot make a folder where a file stands.
  fs::remove(tmp / "P" / "Main" / "mm" / "Squads");
  fs::create_directories(tmp / "P" / "Main" / "mm" / "Squads");

  PackInfo p = open_ok(tmp / "P");
  EXPECT_EQ(p.pack_id, "VNK-26");
  const fs::path mm = p.mm_dir;
  // SQUADS.bak was listed second in the tree but comes first here, so the result is sorted and
  // does not depend on creation order.
  EXPECT_EQ(p.squads, (std::vector<fs::path>{mm / "SQUADS.bak", mm / "Squads20250101"}));
  const fs::path mods = mm / "mod_cua_bo" / "VNK-26";
  EXPECT_EQ(p.mods, (std::vector<fs::path>{mods / "A.FIFAMOD", mods / "b.fifamod", mods / "c.fifamod.12"}));

  vnk::core::Json j = pack_json(p);
  EXPECT_EQ(j["bundled"], true);
  EXPECT_EQ(j["mods"][0], (vnk::core::Json{{"name", "A.FIFAMOD"}, {"size", fs::file_size(mods / "A.FIFAMOD")}}));
  EXPECT_EQ(j["squads"], (vnk::core::Json{"SQUADS.bak", "Squads20250101"}));
  // The first 40 characters end right after the game_tu key, which pins the key order and the
  // compact spacing but not that key's value.
  EXPECT_EQ(vnk::core::json_compact(j).substr(0, 40), R"({"bundled":true,"game":"FC27","game_tu":)");
}

TEST(OpenPack, WithoutAPlainPackCodeThereAreNoMods) {
  ScratchDir tmp;
  // No ma_goi.txt, an invalid UTF-8 one, and codes that are not one plain name.
  const std::optional<std::string> codes[] = {std::nullopt, "\xFF\xFE", "..", "a/b", "a\\b", "C:x", "CON", "lpt1.txt", " \n "};
  for (const auto& code : codes) {
    // A new folder for each code keeps the files of one case from reaching the next.
    ScratchDir one;
    PackTree tree;
    tree.ma_goi = code;
    tree.mods_folder = "x";
    tree.mods = {{"m.fifamod", 9318658}};
    write_pack_tree(one / "P", tree);
    PackInfo p = open_ok(one / "P");
    EXPECT_EQ(p.pack_id, std::nullopt) << code.value_or("(none)");
    EXPECT_TRUE(p.mods.empty());
    EXPECT_EQ(pack_json(p)["bundled"], false);
  }
}

TEST(OpenPack, EditionRules) {
  using vnk::test::profile_json;
  struct Case {
    std::string label;
    std::string folder;
    std::map<std::string, std::string> mm_files;
    std::map<std::string, std::string> root_files;
    GameEdition expected;
  };
  // The cases go from the strongest hint to the weakest: config file names, profile, original
  // profile, batch files, folder name, then FC27 as the default. Most expect FC26, because an
  // ignored hint would end at FC27 and fail. Where mods are applied on both sides, here two for
  // FC26 and one for FC27, the larger count does not decide; the executable path does.
  const Case cases[] = {
      {"config FC26 only", "P", {{"FIFA Mod Manager FC26.json", "{}"}}, {}, GameEdition::Fc26},
      {"config FC27 only beats an FC26 name", "P FC26", {{"FIFA Mod Manager FC27.json", "{}"}}, {}, GameEdition::Fc27},
      {"both configs: the profile decides",
       "P",
       {{"FIFA Mod Manager FC26.json", "{}"}, {"FIFA Mod Manager FC27.json", "{}"},
        {"FIFA Mod Manager.json", profile_json("FC26", {"", "x.fifamod"})}},
       {},
       GameEdition::Fc26},
      {"counts on both sides: the executable path decides",
       "P",
       {{"FIFA Mod Manager.json",
         R"({"Profiles":{"FC26":[{"AppliedMods":[{"ModFilePath":"a"},{"ModFilePath":"b"}]}],)"
         R"("FC27":[{"AppliedMods":[{"ModFilePath":"c"}]}]},)"
         R"("GamesConfig":{"DefaultGameExecutablePath":"D:\\Games\\FC27.exe;E:\\FC26.EXE"}})"}},
       {},
       GameEdition::Fc26},
      {"an unreadable profile passes to the original profile",
       "P",
       {{"FIFA Mod Manager.json", "{not json"}, {"profile_goc_cua_bo.json", "\xEF\xBB\xBF" + profile_json("FC26", {"m"})}},
       {},
       GameEdition::Fc26},
      {"batch files: one naming both decides nothing, the next one may",
       "P",
       {},
       {{"1.bat", "start FC 26 & fc27"}, {"2.BAT", "start \"FC26.exe\""}},
       GameEdition::Fc26},
      {"the name", "Pack fc 26", {}, {}, GameEdition::Fc26},
      {"a name with both", "FC26 to FC27", {}, {}, GameEdition::Fc27},
      {"nothing decides", "P", {}, {{"x.txt", "fc26"}}, GameEdition::Fc27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir tmp;
    // In the last case x.txt holds "fc26" but is not a batch file, so its text must not count.
    write_pack_tree(tmp / c.folder, PackTree{.mm_files = c.mm_files, .root_files = c.root_files});
    EXPECT_EQ(open_ok(tmp / c.folder).game, c.expected);
  }
}

TEST(PackHelpers, CountAppliedModsAndModFileNames) {
  auto profiles = vnk::core::Json::parse(R"([{"AppliedMods":[
      {"IsSeparator":true,"ModFilePath":"sep"},
      {"ModFilePath":"a.fifamod"},
      {"ModFilePath":""},
      {"IsSeparator":false,"ModFilePath":"b.fifamod"}]}, {"Name":"no list"}])");
  // The separator and the empty path are skipped, an entry without IsSeparator counts as a mod,
  // and a profile without AppliedMods adds nothing: a.fifamod and b.fifamod make 2.
  EXPECT_EQ(count_applied_mods(profiles), 2u);
  EXPECT_EQ(count_applied_mods(vnk::core::Json::array()), 0u);

  // The name must end in ".fifamod" in any ASCII case, optionally followed by a dot and at least
  // one digit, with nothing but digits after that dot.
  for (const char* yes : {"Mod.FIFAMOD", "Mod.fifamod.12", "x.fifamod.2"}) EXPECT_TRUE(is_mod_file_name(yes)) << yes;
  for (const char* no : {"Mod.fifamod.12a", "Mod.fifamod.", "fifamod", "x.fifamods"}) EXPECT_FALSE(is_mod_file_name(no)) << no;
}

TEST(PackHelpers, ReadJsonFile) {
  ScratchDir tmp;
  write_bytes(tmp / "bom.json", "\xEF\xBB\xBF\xEF\xBB\xBF{\"a\":1}");
  write_bytes(tmp / "bad.json", "{\"a\":");
  // A lone 0xE9 byte is not valid UTF-8, so the file is refused although its JSON structure is
  // complete.
  write_bytes(tmp / "latin1.json", "{\"a\":\"\xE9\"}");
  EXPECT_EQ(read_json_file(tmp / "bom.json"), (vnk::core::Json{{"a", 1}}));
  EXPECT_EQ(read_json_file(tmp / "bad.json"), std::nullopt);
  EXPECT_EQ(read_json_file(tmp / "latin1.json"), std::nullopt);
  // A missing file gives the same empty result as a malformed one, so callers cannot tell the two
  // apart.
  EXPECT_EQ(read_json_file(tmp / "missing.json"), std::nullopt);
}
