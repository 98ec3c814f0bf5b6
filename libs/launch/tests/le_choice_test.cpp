/*
 * Checks which Live Editor copy is picked for a game and why. A choice takes the pack, the copies
 * found outside it, a mode and an optional user folder; it returns the candidates, the chosen one
 * with its reason, and a count. Support comes from version_info.json, which maps a game version to
 * a range of Live Editor versions, so the fixture installs a game and writes that file on a fake
 * drive C. Later tests take the steps on their own: range check, labels, ranking, data folder and
 * JSON output.
 */
#include <gtest/gtest.h>

#include <map>

#include "fake_machine.hpp"
#include "le_choice.hpp"
#include "le_folder.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "support/test_paths.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
namespace r = vnk::launch::le_reason;
using vnk::platform::FakeMachine;
using vnk::test::live_editor_of_version;
using vnk::test::ScratchDir;
using vnk::test::version_info_json;
using vnk::test::write_bytes;
using vnk::test::write_live_editor;

namespace {

constexpr std::string_view kGameVersion = "1.0.139.20381";  // FC 26 title update 1.6.6

// An FC 26 pack and an installed FC 26 game whose Live Editor versions 26.4.0 to 26.9 are
// supported. Copies are named by a label and hold a version ("" for none).
class LiveEditorChoiceTest : public ::testing::Test {
 protected:
  // Support needs three things to line up: the registry leads to the game folder, the installer
  // file there gives the game version, and version_info.json on C: has a range under that same
  // version. Without them supports_game is empty, neither true nor false.
  LiveEditorChoiceTest() {
    m_.drives.add('C', tmp_ / "c");
    std::filesystem::create_directories(tmp_ / "c");
    vnk::test::GameInstallTree game;
    game.exe_name = "FC26.exe";
    game.installer_version = std::string(kGameVersion);
    vnk::test::write_game_install(tmp_ / "game", game);
    m_.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 26", "Install Dir", (tmp_ / "game").string());
    write_bytes(tmp_ / "c" / "FC 26 Live Editor" / "version_info.json",
                version_info_json({}, {{std::string(kGameVersion), {"26.4.0", "26.9"}}}));
    // No Live Editor is written into the pack here; pack_copy() adds one and sets has_live_editor.
    pack_.root = tmp_ / "pack";
    pack_.main_dir = pack_.root;
    pack_.le_dir = pack_.root / "le";
    pack_.game = GameEdition::Fc26;
  }

  // Replaces any earlier folder of that label, since table rows reuse labels with other versions,
  // and records the label so that order() can name the folder.
  std::filesystem::path copy(const std::string& label, const std::string& version) {
    const auto dir = tmp_ / label;
    std::filesystem::remove_all(dir);
    write_live_editor(dir, version.empty() ? vnk::test::LiveEditorTree{} : live_editor_of_version(version));
    labels_[dir] = label;
    return dir;
  }
  void pack_copy(const std::string& version) {
    std::filesystem::remove_all(pack_.le_dir);
    write_live_editor(pack_.le_dir, version.empty() ? vnk::test::LiveEditorTree{} : live_editor_of_version(version));
    labels_[pack_.le_dir] = "pack";
    pack_.has_live_editor = true;
  }
  // Relies on copy() writing a folder that make_live_editor_hit() accepts, since the result is
  // dereferenced.
  LiveEditorHit external(const std::string& label, const std::string& version) {
    return *make_live_editor_hit(copy(label, version), LeSource::External);
  }
  // An unrecorded folder comes back as its path, so a failed expectation shows what was found.
  std::string label(const std::filesystem::path& dir) const {
    auto it = labels_.find(dir);
    return it == labels_.end() ? dir.string() : it->second;
  }
  std::vector<std::string> order(const LiveEditorSelection& s) const {
    std::vector<std::string> out;
    for (const auto& c : s.candidates) out.push_back(label(c.dir) + (c.chosen ? "*" : ""));
    return out;
  }

  ScratchDir tmp_;
  FakeMachine m_;
  PackInfo pack_;
  std::map<std::filesystem::path, std::string> labels_;
};

}  // namespace

// In these rows the chosen copy leads the list and the rest follow by rank. A choice that ignores
// the version, like the user's 26.1 in external mode, therefore still stands before 26.8.
TEST_F(LiveEditorChoiceTest, ModesAndReasons) {
  struct Case {
    const char* label;
    const char* mode;
    std::string pack_version;  // "-": the pack carries no copy
    std::optional<std::string> custom_version;
    std::vector<std::pair<std::string, std::string>> externals;
    std::optional<std::string_view> reason;  // none: no choice
    std::vector<std::string> order;          // candidates, "*" on the chosen one
    std::size_t count;
  };
  // Mode text is trimmed and matched whatever its case, and an unknown word acts as auto. Versions
  // compare number by number, so 26.10 is above the range's end of 26.9. With equal versions the
  // user's folder ranks before an external copy, and that before the pack's. A leading 27 marks a
  // copy as FC 27, which drops it from the externals of an FC 26 pack; one without a version
  // stays.
  const Case cases[] = {
      {"pack mode keeps the pack copy", "pack", "26.5", std::nullopt, {{"e1", "26.6"}}, r::kPackAlways, {"pack*", "e1"}, 2},
      {"pack mode without a pack copy", " PACK ", "-", std::nullopt, {{"e1", "26.6"}}, std::nullopt, {"e1"}, 1},
      {"external mode falls back to the pack", "external", "26.5", std::nullopt, {}, r::kPackFallback, {"pack*"}, 1},
      {"external mode: the user's folder whatever its version", "External", "26.5", "26.1", {{"e1", "26.8"}},
       r::kExternalCustom, {"custom*", "e1", "pack"}, 3},
      {"external mode: the newest external", "external", "26.9", std::nullopt, {{"e1", "26.5"}, {"e2", "26.8"}},
       r::kExternalNewest, {"e2*", "pack", "e1"}, 3},
      {"only copy, supported", "auto", "26.5", std::nullopt, {}, r::kOnlySupported, {"pack*"}, 1},
      {"only copy, too new", "auto", "26.10", std::nullopt, {}, r::kOnlyUnsupported, {"pack*"}, 1},
      {"only copy, no version", "whatever", "", std::nullopt, {}, r::kOnlyOne, {"pack*"}, 1},
      {"external ties the pack copy", "auto", "26.5", std::nullopt, {{"e1", "26.5"}}, r::kSupportedExternalTwin,
       {"e1*", "pack"}, 2},
      {"newest supported external", "auto", "26.5", std::nullopt, {{"e1", "26.6"}}, r::kSupportedNewest, {"e1*", "pack"}, 2},
      {"supported pack copy beats a newer unsupported one", "auto", "26.5", std::nullopt, {{"e1", "26.10"}},
       r::kSupportedNewest, {"pack*", "e1"}, 2},
      {"user's folder ties the pack copy", "auto", "26.5", "26.5", {{"e1", "26.5"}}, r::kSupportedCustomTwin,
       {"custom*", "e1", "pack"}, 3},
      {"user's folder without a twin", "auto", "26.5", "26.6", {}, r::kCustomSupported, {"custom*", "pack"}, 2},
      {"user's folder unsupported", "auto", "26.10", "26.11", {}, r::kCustomUnsupported, {"custom*", "pack"}, 2},
      {"equal externals: the smaller folder", "auto", "-", std::nullopt, {{"e2", "26.5"}, {"e1", "26.5"}},
       r::kSupportedNewest, {"e1*", "e2"}, 2},
      {"an external of unknown edition counts", "auto", "26.5", std::nullopt, {{"e1", ""}}, r::kSupportedNewest,
       {"pack*", "e1"}, 2},
      {"an external of the other edition is dropped", "auto", "26.5", std::nullopt, {{"e1", "27.0"}}, r::kOnlySupported,
       {"pack*"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LiveEditorChoiceInput in;
    if (c.pack_version != "-") {
      pack_copy(c.pack_version);
    } else {
      // The fixture is shared by all rows, so a row without a pack copy must remove the one an
      // earlier row left.
      std::filesystem::remove_all(pack_.le_dir);
      pack_.has_live_editor = false;
    }
    in.pack = pack_;
    in.le_choice = c.mode;
    // The spaces around the path must be trimmed for the folder to be found.
    if (c.custom_version) in.le_custom_dir = " " + copy("custom", *c.custom_version).string() + " ";
    // Candidates come from these hits, not from a search of the disk, so external folders left by
    // earlier rows play no part.
    for (const auto& [l, v] : c.externals) in.hits.push_back(external(l, v));
    const LiveEditorSelection s = choose_live_editor(in, m_.machine());
    // The view points into s, which outlives the comparison. Two empty sides mean that no choice
    // was expected and none was made.
    EXPECT_EQ(s.choice ? std::optional<std::string_view>(s.choice->reason) : std::nullopt, c.reason);
    EXPECT_EQ(order(s), c.order);
    EXPECT_EQ(s.count, c.count);
    if (s.choice) {
      // The title update follows from the game's version, so it is the same whichever copy wins.
      EXPECT_EQ(s.choice->game_tu, "1.6.6");
    }
    std::filesystem::remove_all(tmp_ / "custom");
  }
}

TEST_F(LiveEditorChoiceTest, PackCopyWithoutItsLibraryIsNoCopy) {
  // The flag announces a copy, but without its DLL the folder is not one. Pack mode does not fall
  // back to e1, which is still counted.
  write_live_editor(pack_.le_dir, {.dll = std::nullopt});
  pack_.has_live_editor = true;
  LiveEditorChoiceInput in{pack_, {external("e1", "26.5")}, "pack", std::nullopt};
  const auto s = choose_live_editor(in, m_.machine());
  EXPECT_FALSE(s.choice);
  EXPECT_EQ(s.count, 1u);
}

// External mode would take the user's folder, but 27.1 belongs to FC 27, so the choice moves on to
// the newest external. The folder is still listed, last and with support false, yet left out of
// the count, which is 2 for three candidates.
TEST_F(LiveEditorChoiceTest, UserFolderOfTheOtherEditionIsListedNeverChosen) {
  pack_copy("26.5");
  LiveEditorChoiceInput in{pack_, {external("e1", "26.6")}, "external", copy("custom", "27.1").string()};
  const auto s = choose_live_editor(in, m_.machine());
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.choice->reason, r::kExternalNewest);
  EXPECT_EQ(order(s), (std::vector<std::string>{"e1*", "pack", "custom"}));
  const LiveEditorCandidate& other = s.candidates[2];
  EXPECT_EQ(other, (LiveEditorCandidate{tmp_ / "custom", "27.1", GameEdition::Fc27, false, LeSource::Custom, false}));
}

TEST_F(LiveEditorChoiceTest, UserFolderEqualToThePackCopyIsListedOnce) {
  pack_copy("26.5");
  // The doubled slash makes the text differ from le_dir while naming the same folder. The entry
  // kept is the pack's, not the user's.
  LiveEditorChoiceInput in{pack_, {}, "auto", pack_.le_dir.string() + "//"};
  const auto s = choose_live_editor(in, m_.machine());
  ASSERT_EQ(s.candidates.size(), 1u);
  EXPECT_EQ(s.candidates[0].source, LeSource::Pack);
}

TEST_F(LiveEditorChoiceTest, WithoutAGameFolderSupportIsUnknown) {
  // version_info.json is still on C:, but with no game folder there is no game version to look up
  // in it.
  m_.registry = {};
  struct Case {
    std::string pack_version;
    std::optional<std::string> custom_version;
    std::vector<std::pair<std::string, std::string>> externals;
    std::string_view reason;
    const char* chosen;
  };
  // With no support to go by, the first row takes the highest version and the second the user's
  // folder. In the third no copy has a version, so the external copy wins over the pack's by its
  // source.
  const Case cases[] = {
      {"26.5", std::nullopt, {{"e1", "26.6"}}, r::kHighestUnknown, "e1"},
      {"26.5", "26.9", {{"e1", "26.6"}}, r::kCustomUnknown, "custom"},
      {"", std::nullopt, {{"e1", ""}}, r::kFound, "e1"},
  };
  for (const Case& c : cases) {
    pack_copy(c.pack_version);
    LiveEditorChoiceInput in{pack_, {}, "auto", std::nullopt};
    if (c.custom_version) in.le_custom_dir = copy("custom", *c.custom_version).string();
    for (const auto& [l, v] : c.externals) in.hits.push_back(external(l, v));
    const auto s = choose_live_editor(in, m_.machine());
    ASSERT_TRUE(s.choice);
    EXPECT_EQ(s.choice->reason, c.reason);
    EXPECT_EQ(label(s.choice->dir), c.chosen);
    EXPECT_EQ(s.choice->game_tu, std::nullopt);
    for (const auto& cand : s.candidates) EXPECT_EQ(cand.supports_game, std::nullopt);
    std::filesystem::remove_all(tmp_ / "custom");
  }
}

TEST_F(LiveEditorChoiceTest, WithoutAPackEveryModeTakesTheBest) {
  // No pack: the edition is FC 27, whose game is not installed here.
  LiveEditorChoiceInput in{std::nullopt, {external("e1", "26.5"), external("e2", "27.2")}, "pack", std::nullopt};
  // Both copies count, since externals of the other edition are not dropped when there is no pack,
  // and 27.2 is the higher version. Pack mode has no pack to turn to here, yet still reports its
  // own reason.
  auto s = choose_live_editor(in, m_.machine());
  EXPECT_EQ(label(s.choice->dir), "e2");
  EXPECT_EQ(s.choice->reason, r::kPackAlways);
  EXPECT_EQ(s.count, 2u);
  in.le_choice = "external";
  EXPECT_EQ(choose_live_editor(in, m_.machine()).choice->reason, r::kExternalNewest);
  // With no hits left, nothing can be chosen.
  in.hits.clear();
  EXPECT_FALSE(choose_live_editor(in, m_.machine()).choice);
}

TEST(LiveEditorSupport, CompatibilityRangeIsInclusive) {
  const auto info = vnk::core::Json::parse(
      R"({"compatibility": {"G": ["26.4.0", "26.9"], "short": ["26.1"], "num": [26, 27], "bad": ["x", "26.9"]}})");
  struct Case {
    std::optional<std::string> version;
    std::string game;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {"26.4", "G", true},     {"26.9.0", "G", true},  {"26.10", "G", false}, {"26.3.9", "G", false},
      {"26.9.0.1", "G", false}, {std::nullopt, "G", std::nullopt}, {"TU5", "G", std::nullopt},
      {"26.5", "g", std::nullopt}, {"26.5", "short", std::nullopt}, {"26.5", "num", std::nullopt},
      {"26.5", "bad", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(le_supports_game(c.version, c.game, info), c.expected) << c.version.value_or("-") << " " << c.game;
  // Without a game version, or without the file's content, support is unknown as well.
  EXPECT_EQ(le_supports_game("26.5", std::nullopt, info), std::nullopt);
  EXPECT_EQ(le_supports_game("26.5", "G", std::nullopt), std::nullopt);
}

// After trimming, one leading v or V goes if a digit follows: " V2 " gives 2, while vTU5 and
// version stay whole. Blank text, a number and a missing key give no label.
TEST(LiveEditorSupport, GameVersionLabels) {
  const auto info = vnk::core::Json::parse(
      R"({"game_ver": {"a": "v1.5", "b": "vTU5", "c": " V2 ", "d": "  ", "e": 5, "f": "version"}})");
  EXPECT_EQ(le_game_version_label(info, "a"), "1.5");
  EXPECT_EQ(le_game_version_label(info, "b"), "vTU5");
  EXPECT_EQ(le_game_version_label(info, "c"), "2");
  EXPECT_EQ(le_game_version_label(info, "d"), std::nullopt);
  EXPECT_EQ(le_game_version_label(info, "e"), std::nullopt);
  EXPECT_EQ(le_game_version_label(info, "f"), "version");
  EXPECT_EQ(le_game_version_label(info, "zz"), std::nullopt);
}

// The result is an index into the list, or none for an empty list. Known support ranks first, then
// the higher version, then the source, then the smaller folder.
TEST(BestLiveEditor, RanksSupportVersionSourceFolder) {
  using C = LiveEditorCandidate;
  const auto c = [](const char* dir, std::optional<std::string> v, LeSource s, std::optional<bool> sup) {
    return C{vnk::core::path_from_utf8(dir), std::move(v), GameEdition::Fc26, false, s, sup};
  };
  EXPECT_EQ(best_live_editor({}), std::nullopt);
  // Support outweighs both version and source, so 26.1 in the pack beats the user's 26.9.
  EXPECT_EQ(best_live_editor({c("/a", "26.9", LeSource::Custom, false), c("/b", "26.1", LeSource::Pack, true)}), 1u);
  // Unknown and false support rank the same: the version decides here, and on the next line, where
  // versions are equal, the source puts the user's folder first.
  EXPECT_EQ(best_live_editor({c("/a", "26.2", LeSource::Custom, std::nullopt), c("/b", "26.1", LeSource::Pack, false)}), 0u);
  EXPECT_EQ(best_live_editor({c("/a", "26.1", LeSource::Custom, false), c("/b", "26.1", LeSource::External, std::nullopt)}), 0u);
  // 26.1 and 26.1.0 are equal, so the folder decides and /a wins from second place.
  EXPECT_EQ(best_live_editor({c("/b", "26.1", LeSource::External, true), c("/a", "26.1.0", LeSource::External, true)}), 1u);
  // In a full tie the later entry wins.
  EXPECT_EQ(best_live_editor({c("/a", "26.1", LeSource::External, true), c("/a", "26.1", LeSource::External, true)}), 1u);
}

TEST(LiveEditorDataDir, RegistryValueThenSystemDrive) {
  ScratchDir tmp;
  FakeMachine m;
  m.drives.add('D', tmp / "d");
  m.environment.set("SystemDrive", "D:");
  const std::string key = "HKLM\\SOFTWARE\\Live Editor\\FC 27";
  // Without a registry value the folder lies on the system drive, and the fake maps D: to a
  // scratch folder.
  EXPECT_EQ(live_editor_data_dir(GameEdition::Fc27, m.machine()), tmp / "d" / "FC 27 Live Editor");
  // Asking for the folder must not create it.
  EXPECT_FALSE(std::filesystem::exists(tmp / "d" / "FC 27 Live Editor"));
  // A blank value counts as none, so the default folder stays in use.
  m.registry.set(key, "Data Dir", "   ");
  EXPECT_EQ(live_editor_data_dir(GameEdition::Fc27, m.machine()), tmp / "d" / "FC 27 Live Editor");
  m.registry.set(key, "Data Dir", " " + (tmp / "data").string() + " ");
  EXPECT_EQ(live_editor_data_dir(GameEdition::Fc27, m.machine()), tmp / "data");
  // The value above sits under the FC 27 key, so FC 26 keeps its default folder.
  EXPECT_EQ(live_editor_data_dir(GameEdition::Fc26, m.machine()), tmp / "d" / "FC 26 Live Editor");

  // version_info.json: the Data Dir file when it parses, else the default folder's.
  EXPECT_EQ(read_le_version_info(GameEdition::Fc27, m.machine()), std::nullopt);
  // The byte order mark is skipped and the stray 0xFF becomes U+FFFD, so one bad byte does not
  // lose the whole file.
  write_bytes(tmp / "d" / "FC 27 Live Editor" / "version_info.json", "\xEF\xBB\xBF{\"game_ver\": {\"x\": \"v1\xFF\"}}");
  EXPECT_EQ(read_le_version_info(GameEdition::Fc27, m.machine()),
            vnk::core::Json::parse(R"({"game_ver": {"x": "v1\ufffd"}})"));
  // The Data Dir file now exists but does not parse, so the default folder's content must still
  // come back. Its replaced byte reads as EF BF BD, which is U+FFFD in UTF-8.
  write_bytes(tmp / "data" / "version_info.json", "{broken");
  EXPECT_EQ(read_le_version_info(GameEdition::Fc27, m.machine())->at("game_ver").at("x"), "v1\xEF\xBF\xBD");
  // Once it parses, the Data Dir file is used alone; nothing is merged in from the default folder.
  write_bytes(tmp / "data" / "version_info.json", R"({"from": "data"})");
  EXPECT_EQ(read_le_version_info(GameEdition::Fc27, m.machine()), vnk::core::Json::parse(R"({"from": "data"})"));
}

TEST(LiveEditorJson, ChoiceAndCandidateObjects) {
  // Fields without a value are written as null, not left out, and keys come out in alphabetical
  // order; the exact strings below rely on both.
  LiveEditorChoice choice{"/le", std::string(r::kOnlyOne), std::nullopt, "1.6.6", LeSource::Pack, std::nullopt};
  EXPECT_EQ(vnk::core::json_compact(live_editor_choice_json(choice)),
            R"({"dir":"/le","game_tu":"1.6.6","reason":"Bản Live Editor duy nhất tìm thấy.","source":"pack","supports_game":null,"version":null})");
  LiveEditorCandidate cand{"/le", "27.1", GameEdition::Fc27, true, LeSource::Custom, false};
  EXPECT_EQ(vnk::core::json_compact(live_editor_candidate_json(cand)),
            R"({"chosen":true,"dir":"/le","game":"FC27","source":"custom","supports_game":false,"version":"27.1"})");
  // This path makes the whole object null, not just its dir field.
  cand.dir = vnk::test::invalid_path("/l", "");
  EXPECT_TRUE(live_editor_candidate_json(cand).is_null());
}
