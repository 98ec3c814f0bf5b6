/*
 * Covers the two settings files prepared before launch: the mod manager's profile and Live
 * Editor's le_config.json. The profile tests build a pack on disk, damage its profile in one way
 * at a time, and check whether the reference copy is put back. The configuration tests go from the
 * text patch, through the built-in templates, to the function that creates or edits the file.
 * Messages are compared in full wherever the wording is fixed, and file contents are read back,
 * because a dry run must describe a change without making it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mods_config.hpp"
#include "support/game_tree.hpp"
#include "support/mods_fixtures.hpp"
#include "vnk/core/files.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::test::PackTree;
using vnk::test::profile_json;
using vnk::test::file_text;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;
using vnk::test::write_pack_tree;

namespace {

class PackProfile : public ::testing::Test {
 protected:
  PackProfile() {
    PackTree tree;
    // The id must match the subfolder of mod_cua_bo used below, or the pack's own mods would not
    // be found.
    tree.ma_goi = "P1";
    tree.mm_files["FIFA Mod Manager FC26.json"] = "{}";
    mm_ = write_pack_tree(tmp_ / "pack", tree) / "mm";
    own_ = mm_ / "mod_cua_bo" / "P1";
    write_bytes(own_ / "a.fifamod", "a");
    write_bytes(own_ / "B.FIFAMOD", "b");
    // The .1 file is not counted as a mod of its own: the tests expect 2 mods from these three
    // files.
    write_bytes(own_ / "B.FIFAMOD.1", "b1");
    // The reference spells b.fifamod in lower case while the disk has B.FIFAMOD, so names must
    // match regardless of case.
    reference_ = profile_json("FC26", {"C:\\mods\\a.fifamod", "C:\\mods\\b.fifamod"});
    write_bytes(mm_ / "profile_goc_cua_bo.json", reference_);
  }
  // The pack is opened anew on each call, so files a test has just changed or removed are seen.
  ProfileCheck check(bool dry_run = false) { return check_pack_profile(open_pack(tmp_ / "pack").value(), dry_run); }

  ScratchDir tmp_;
  fs::path mm_, own_;
  std::string reference_;
};

TEST_F(PackProfile, CompleteProfileIsLeftAlone) {
  // Only file names count. Other drives, either slash, another letter case and an empty entry must
  // not make the profile look incomplete.
  const std::string profile = profile_json("FC26", {"D:/x/A.fifamod", "", "e:\\y\\b.fifamod"});
  write_bytes(mm_ / "FIFA Mod Manager.json", profile);
  ProfileCheck r = check();
  EXPECT_EQ(r.status, StepStatus::Done);
  EXPECT_EQ(r.detail, "Profile của bản Mod vẫn còn đủ 2 mod.");
  EXPECT_EQ(r.warning, std::nullopt);
  EXPECT_EQ(file_text(mm_ / "FIFA Mod Manager.json"), profile);
}

TEST_F(PackProfile, MissingModsOrUnreadableProfileRestoreTheReference) {
  write_bytes(mm_ / "FIFA Mod Manager.json", profile_json("FC26", {"C:\\mods\\a.fifamod"}));
  ProfileCheck dry = check(true);
  EXPECT_EQ(dry.detail,
            "Dry-run: profile của bản Mod bị thiếu 1 mod (B.FIFAMOD), sẽ khôi phục từ profile_goc_cua_bo.json.");
  // The dry run announced the restore but must leave the damaged profile in place.
  EXPECT_NE(file_text(mm_ / "FIFA Mod Manager.json"), reference_);
  ProfileCheck r = check();
  EXPECT_EQ(r.status, StepStatus::Done);
  EXPECT_EQ(r.detail,
            "Profile của bản Mod bị mất 1 mod (B.FIFAMOD), đã khôi phục danh sách mod gốc từ profile_goc_cua_bo.json.");
  // The restore copies the reference byte for byte instead of adding only the missing mod.
  EXPECT_EQ(file_text(mm_ / "FIFA Mod Manager.json"), reference_);

  // The edition's member is missing: every mod is missing.
  write_bytes(mm_ / "FIFA Mod Manager.json", profile_json("FC27", {"a.fifamod", "b.fifamod"}));
  // B.FIFAMOD comes first, as in a byte-wise order, where capital letters precede small ones.
  EXPECT_EQ(check(true).detail,
            "Dry-run: profile của bản Mod bị thiếu 2 mod (B.FIFAMOD, a.fifamod), sẽ khôi phục từ profile_goc_cua_bo.json.");

  // An unclosed object, and one with a byte-order mark and a trailing comma: both count as
  // unreadable, not as a list of missing mods.
  for (const char* broken : {"{", "\xEF\xBB\xBF{\"Profiles\": 1,}"}) {
    write_bytes(mm_ / "FIFA Mod Manager.json", broken);
    EXPECT_EQ(check(true).detail,
              "Dry-run: không đọc được FIFA Mod Manager.json, sẽ khôi phục từ profile_goc_cua_bo.json.");
  }
  // A profile that does not exist is handled like an unreadable one and restored.
  fs::remove(mm_ / "FIFA Mod Manager.json");
  EXPECT_EQ(check().detail, "Không đọc được profile của bản Mod, đã khôi phục profile gốc từ profile_goc_cua_bo.json.");
  EXPECT_EQ(file_text(mm_ / "FIFA Mod Manager.json"), reference_);
}

TEST_F(PackProfile, FailedRestoreIsAWarning) {
  fs::create_directories(mm_ / "FIFA Mod Manager.json");  // a folder stands where the profile goes
  ProfileCheck r = check();
  EXPECT_EQ(r.status, StepStatus::Warn);
  // The text in the brackets is the reason for the failure, so only the fixed beginning and end
  // are compared.
  EXPECT_TRUE(r.detail.starts_with("Không khôi phục được profile của bản Mod (")) << r.detail;
  EXPECT_TRUE(r.detail.ends_with("). Mod Manager có thể không áp dụng đủ mod của bản Mod.")) << r.detail;
  EXPECT_EQ(r.warning, r.detail);
}

TEST_F(PackProfile, SkippedWithoutReferenceOrModFolder) {
  const std::string skipped = "Không có profile_goc_cua_bo.json hoặc thư mục mod_cua_bo, bỏ qua kiểm tra profile.";
  fs::remove_all(own_);
  EXPECT_EQ(check().detail, skipped);
  // Skipping must not create a profile, although the reference is still there.
  EXPECT_FALSE(fs::exists(mm_ / "FIFA Mod Manager.json"));
  // The mod folder is put back first, so that only the missing reference can cause the second
  // skip.
  fs::create_directories(own_);
  fs::remove(mm_ / "profile_goc_cua_bo.json");
  ProfileCheck r = check();
  EXPECT_EQ(r.status, StepStatus::Skipped);
  EXPECT_EQ(r.detail, skipped);
}

TEST(AppliedModNames, EntriesOfTheEdition) {
  // Paths are cut to their last part and put in lower case, and "dir\" loses its separator to give
  // dir. The separator flag does not exclude an entry. Empty or non-text paths, entries without a
  // path, a list that is a number and a profile that is a number are passed over without an error.
  auto doc = vnk::core::Json::parse(R"({"Profiles": {"FC26": [
      {"AppliedMods": [{"ModFilePath": "C:\\m\\A.fifamod"}, {"ModFilePath": ""}, {"ModFilePath": 5},
                       {"ModFilePath": "x/y/b.FIFAMOD", "IsSeparator": true}, {"ModFilePath": "dir\\"}, {}]},
      {"AppliedMods": 3}, 7]}})");
  EXPECT_EQ(applied_mod_names(doc, GameEdition::Fc26), (std::set<std::string>{"a.fifamod", "b.fifamod", "dir"}));
  EXPECT_TRUE(applied_mod_names(doc, GameEdition::Fc27).empty());
  // A document that is not an object gives an empty set rather than a failure.
  EXPECT_TRUE(applied_mod_names(vnk::core::Json::array(), GameEdition::Fc26).empty());
}

TEST(LeConfigPatch, SmallestChange) {
  using K = LeConfigPatch::Kind;
  struct Case {
    std::string_view in;
    K kind;
    std::string_view out;
  };
  // The first show_disclaimer_msg followed by the whole word true is changed, whichever object
  // holds it. Words that run on, such as truex or true_1, are not booleans and are passed over. If
  // the key is absent it is inserted at the start of the first launcher that is an object, so [1]
  // is skipped, and a comma follows only if that object had members. Apart from this the text
  // keeps its bytes, and without a change the result is empty.
  const Case cases[] = {
      {R"({"launcher": {"show_disclaimer_msg":true}})", K::Changed, R"({"launcher": {"show_disclaimer_msg":false}})"},
      {"{\"a\": {\"show_disclaimer_msg\" :\u3000 true }, \"launcher\": {\"show_disclaimer_msg\": true}}", K::Changed,
       "{\"a\": {\"show_disclaimer_msg\" :\u3000 false }, \"launcher\": {\"show_disclaimer_msg\": true}}"},
      {R"({"x": {"show_disclaimer_msg": truex}, "launcher": {"show_disclaimer_msg": true}})", K::Changed,
       R"({"x": {"show_disclaimer_msg": truex}, "launcher": {"show_disclaimer_msg": false}})"},
      {R"({"launcher": {"show_disclaimer_msg": false}})", K::AlreadyOff, ""},
      {R"({"launcher": {"show_disclaimer_msg": truex}})", K::NotBoolean, ""},
      {R"({"launcher": {"show_disclaimer_msg": true_1}})", K::NotBoolean, ""},
      {R"({"launcher": {"show_disclaimer_msg": 0}})", K::NotBoolean, ""},
      {R"({"other": 1})", K::NoLauncher, ""},
      {R"({"launcher": [1], "l": {"launcher" : {}}})", K::Changed,
       "{\"launcher\": [1], \"l\": {\"launcher\" : {\r\n        \"show_disclaimer_msg\": false}}}"},
      {"{\r\n    \"launcher\": {\r\n        \"auto_inject\": true\r\n    }\r\n}", K::Changed,
       "{\r\n    \"launcher\": {\r\n        \"show_disclaimer_msg\": false,\r\n        \"auto_inject\": true\r\n    }\r\n}"},
  };
  for (const Case& c : cases) {
    LeConfigPatch p = patch_le_config(c.in);
    EXPECT_EQ(p.kind, c.kind) << c.in;
    EXPECT_EQ(p.text, c.out) << c.in;
    // Two of the inputs are not valid JSON themselves, one with a wide blank outside a string and
    // one with truex, so only valid input has to stay valid.
    if (p.kind == K::Changed && vnk::core::Json::accept(c.in)) {
      EXPECT_TRUE(vnk::core::Json::accept(p.text)) << p.text;
    }
  }
}

TEST(LeConfigTemplates, ExactBytes) {
  // The written size is the template size plus one byte per line end: 1303 + 54 = 1357 and 2941 +
  // 55 = 2996, as each line feed becomes a carriage return and line feed.
  struct Case {
    GameEdition edition;
    std::size_t bytes, line_ends, written;
    std::string_view line;  // one line that must appear as is
  };
  const Case cases[] = {
      {GameEdition::Fc26, 1303, 54, 1357, "        \"dlls\": [\n            \"FCLiveEditor.DLL\"\n        ],\n"},
      {GameEdition::Fc27, 2941, 55, 2996,
       "            {\"description\": \"Show/hide live editor user interface in-game\", \"fv\": 1.0, "
       "\"keys_combination\": [120], \"name\": \"Toggle UI\", \"sv\": \"\", \"uid\": 3293403514, \"val_type\": 0}\n"
       "        ]\n"},
  };
  for (const Case& c : cases) {
    const std::string_view t = le_config_template(c.edition);
    EXPECT_EQ(t.size(), c.bytes);
    EXPECT_EQ(static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')), c.line_ends);
    EXPECT_TRUE(t.ends_with("}\n"));
    EXPECT_NE(t.find(c.line), std::string_view::npos);
    const std::string file = le_config_file_text(c.edition);
    EXPECT_EQ(file.size(), c.written);
    EXPECT_TRUE(file.ends_with("}\r\n"));
    auto doc = vnk::core::parse_json_strict_ordered(t);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["launcher"]["show_disclaimer_msg"], false);
    // Re-written with four blanks, FC 26 is exactly its template.
    if (c.edition == GameEdition::Fc26) {
      // Only this edition can be compared so: the other keeps each hotkey on a single line, which
      // a rewrite would spread over several.
      EXPECT_EQ(doc->dump(4) + "\n", t);
    }
  }
  auto fc27 = vnk::core::parse_json_strict_ordered(le_config_template(GameEdition::Fc27)).value();
  std::vector<std::string> keys;
  // The parser used here keeps the order of the file, so this also fixes the order of the
  // sections.
  for (auto& [k, v] : fc27.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"directories", "hotkeys", "launcher", "logger", "message_boxes", "other", "ui"}));
  EXPECT_EQ(fc27["hotkeys"]["hotkeys"].size(), 11u);
  EXPECT_EQ(fc27["hotkeys"]["hotkeys"][3]["name"], "Gameplay Speed +");
  EXPECT_EQ(fc27["hotkeys"]["hotkeys"][3]["uid"], 1114006580u);
  EXPECT_EQ(fc27["launcher"]["dll_inject_delay"], 100);
  EXPECT_EQ(fc27["ui"]["font_size"], 21.0);
}

TEST(ConfigureLiveEditor, WritesPatchesOrReports) {
  ScratchDir tmp;
  const fs::path data = tmp / "FC 26 Live Editor";
  const fs::path file = data / "le_config.json";

  StepOutcome dry = configure_live_editor(data, GameEdition::Fc26, true);
  EXPECT_EQ(dry.detail, "Dry-run: sẽ tạo cấu hình Live Editor mặc định tại \"" + file.string() +
                            "\" với show_disclaimer_msg = false.");
  // Not even the data folder may appear in a dry run.
  EXPECT_FALSE(fs::exists(data));

  StepOutcome made = configure_live_editor(data, GameEdition::Fc26, false);
  EXPECT_EQ(made.status, StepStatus::Done);
  EXPECT_EQ(made.detail, "Live Editor: đã tạo cấu hình, tắt hộp cảnh báo lúc mở.");
  EXPECT_EQ(file_text(file), le_config_file_text(GameEdition::Fc26));
  // The file just created already has the warning switched off, so a second run finds nothing to
  // change.
  EXPECT_EQ(configure_live_editor(data, GameEdition::Fc26, false).detail,
            "Live Editor: le_config.json đã tắt sẵn hộp cảnh báo lúc mở.");

  // A byte-order mark is dropped when the file is rewritten; a dry run writes nothing.
  write_bytes(file, "\xEF\xBB\xBF{\"launcher\": {\"show_disclaimer_msg\": true}}");
  EXPECT_EQ(configure_live_editor(data, GameEdition::Fc26, true).detail,
            "Dry-run: sẽ tắt hộp cảnh báo lúc mở Live Editor trong \"" + file.string() + "\".");
  // The mark is still there, which proves that the dry run did not rewrite the file.
  EXPECT_TRUE(file_text(file).starts_with("\xEF\xBB\xBF"));
  StepOutcome patched = configure_live_editor(data, GameEdition::Fc26, false);
  EXPECT_EQ(patched.detail, "Live Editor: đã tắt hộp cảnh báo lúc mở (le_config.json).");
  // Apart from the dropped mark, only the word true has changed.
  EXPECT_EQ(file_text(file), "{\"launcher\": {\"show_disclaimer_msg\": false}}");

  // A text value is not replaced by false; the step warns and leaves the setting to the user.
  write_bytes(file, "{\"launcher\": {\"show_disclaimer_msg\": \"no\"}}");
  StepOutcome odd = configure_live_editor(data, GameEdition::Fc26, false);
  EXPECT_EQ(odd.status, StepStatus::Warn);
  EXPECT_EQ(odd.detail,
            "Live Editor: show_disclaimer_msg trong le_config.json không phải true hay false, không tắt được hộp cảnh "
            "báo lúc mở. Bỏ qua.");
  write_bytes(file, "{}");
  EXPECT_EQ(configure_live_editor(data, GameEdition::Fc26, false).detail,
            "Live Editor: le_config.json không có mục launcher, không tắt được hộp cảnh báo lúc mở. Bỏ qua.");
  // With no launcher section none is added, and the file stays as it was.
  EXPECT_EQ(file_text(file), "{}");

  // The byte FF cannot occur in UTF-8. The file is refused as a whole, even though the setting
  // itself could have been found and switched off.
  write_bytes(file, "{\"launcher\": {\"show_disclaimer_msg\": true, \"x\": \"\xff\"}}");
  StepOutcome bad = configure_live_editor(data, GameEdition::Fc26, false);
  EXPECT_EQ(bad.status, StepStatus::Warn);
  EXPECT_EQ(bad.detail, "Live Editor: không đọc được le_config.json (stream did not contain valid UTF-8). Bỏ qua.");

  // The data folder cannot be made: a file stands in its way.
  write_bytes(tmp / "blocked", "x");
  // The parent of the data folder is a plain file, so creating the folder fails. This becomes a
  // warning and not an exception.
  StepOutcome blocked = configure_live_editor(tmp / "blocked" / "FC 27 Live Editor", GameEdition::Fc27, false);
  EXPECT_EQ(blocked.status, StepStatus::Warn);
  // Error 20 is the Linux code for a path part that is not a folder, which ties this expected text
  // to that platform.
  EXPECT_EQ(blocked.detail, "Live Editor: không tạo được thư mục dữ liệu (Not a directory (os error 20)). Bỏ qua.");
}

}  // namespace
