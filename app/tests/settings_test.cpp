/*
 * Checks how settings are read, repaired, saved and turned into a game settings folder, with real
 * files in scoped app folders. Reading is strict about JSON and types, where one fault discards
 * the whole file, but lenient about unknown words in a valid file, where only that field falls
 * back. Loading for the program also moves a faulty file aside, which must happen before a save
 * writes to the same path.
 */
#include <gtest/gtest.h>

#include "program/app_state.hpp"
#include "fake_environment.hpp"
#include "program/error_log.hpp"
#include "program/settings.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::app;

namespace {
// Each call gets its own folders, so no earlier file can affect the result. EXPECT is used because
// a gtest ASSERT cannot return from a function that gives back a value.
Settings load_from(const std::string& text) {
  fixtures::ScopedAppFolders env;
  std::filesystem::create_directories(env.app_data());
  EXPECT_TRUE(core::write_file(settings_path(env.folders()), text));
  return read_settings_file(env.folders());
}
}  // namespace

TEST(SettingsFile, InvalidFilesGiveEveryDefault) {
  // One fault rejects the good fields too: with watch_saves as 1, the valid "dark" is dropped as
  // well. In the array form values go by position, so "x" lands on the boolean watch_saves, and
  // "extra" is an eleventh value for ten fields.
  const char* invalid[] = {
      R"({"watch_saves": 1, "theme": "dark"})",
      R"({"theme": null})",
      R"({"theme": "dark", "theme": "light"})",
      "\xEF\xBB\xBF{\"theme\": \"dark\"}",
      "",
      "null",
      R"(["le", "dark", "x"])",
      R"(["le","dark",true,false,null,"auto",null,true,"grave","view_menu","extra"])",
      R"({"theme": "dark"} x)",
      R"({"settings_dir": 5, "theme": "dark"})",
  };
  for (const char* text : invalid) EXPECT_EQ(load_from(text), settings_default()) << text;
}

TEST(SettingsFile, AnInvalidFileIsSetAsideBeforeTheDefaultsAreUsed) {
  fixtures::ScopedAppFolders env;
  std::filesystem::create_directories(env.app_data());
  const std::string cut = R"({"theme": "dark")";
  const auto bad = [&env](const char* suffix) { return std::filesystem::path(settings_path(env.folders()).string() + suffix); };
  ASSERT_TRUE(core::write_file(settings_path(env.folders()), cut));
  // The first backup name is already taken, so the cut file has to go to ".bad-2" and leave
  // "earlier" untouched.
  ASSERT_TRUE(core::write_file(bad(".bad"), "earlier"));
  EXPECT_EQ(load_settings(env.folders())->settings.get(), settings_default());
  ASSERT_TRUE(save_settings(env.folders(), settings_default()));
  // The user's file survives the next save, beside the earlier one.
  EXPECT_EQ(core::read_file(bad(".bad")).value_or(""), "earlier");
  EXPECT_EQ(core::read_file(bad(".bad-2")).value_or(""), cut);
  const std::string log = core::read_file(error_log_path(env.folders())).value_or("");
  EXPECT_NE(log.find(settings_path(env.folders()).string() + " không hợp lệ ("), std::string::npos) << log;
  EXPECT_NE(log.find("đã cất sang " + bad(".bad-2").string()), std::string::npos) << log;
}

TEST(SettingsFile, ValidFilesAreReadAndNormalised) {
  // The key auto_update_check is not among the saved fields, and its presence does not make the
  // file invalid.
  Settings s = load_from(R"({"auto_update_check": true, "theme": "dark", "le_choice": "  PACK ",
    "le_custom_dir": "   ", "overlay_key": "F8", "overlay_pad": "VIEW_RB", "settings_dir": " D:\\x "})");
  EXPECT_EQ(s.theme, "dark");
  EXPECT_EQ(s.le_choice, "pack");
  EXPECT_FALSE(s.le_custom_dir.has_value());
  // "F8" and "VIEW_RB" are not accepted choices, so each gives its default while the theme beside
  // them is kept.
  EXPECT_EQ(s.overlay_key, "grave");
  EXPECT_EQ(s.overlay_pad, "view_menu");
  // Unlike le_custom_dir, this path keeps its outer spaces.
  EXPECT_EQ(s.settings_dir, " D:\\x ");

  // A short array is valid: two values fill default_mode and theme, and the rest keep their
  // defaults.
  Settings a = load_from(R"(["no_le", "light"])");
  EXPECT_EQ(a.default_mode, "no_le");
  EXPECT_EQ(a.theme, "light");
  EXPECT_TRUE(a.watch_saves);

  Settings b = load_from(R"({"le_custom_dir": "  C:\\LE  ", "overlay_key": "home", "overlay_pad": "l3_r3", "le_choice": "weird"})");
  EXPECT_EQ(b.le_custom_dir, "C:\\LE");
  EXPECT_EQ(b.overlay_key, "home");
  EXPECT_EQ(b.overlay_pad, "l3_r3");
  EXPECT_EQ(b.le_choice, "auto");
}

TEST(SettingsFile, SavedBytesAreExactAndAtomic) {
  fixtures::ScopedAppFolders env;
  Settings s;
  s.theme = "Tối";
  s.settings_dir = "C:\\Saves";
  ASSERT_TRUE(save_settings(env.folders(), s));
  // The comparison fixes field order, two-space indents, null for an unset path, unescaped UTF-8
  // and no final newline.
  EXPECT_EQ(*core::read_file(settings_path(env.folders())),
            "{\n  \"default_mode\": \"le\",\n  \"theme\": \"Tối\",\n  \"watch_saves\": true,\n"
            "  \"minimize_to_tray_on_launch\": false,\n  \"settings_dir\": \"C:\\\\Saves\",\n"
            "  \"le_choice\": \"auto\",\n  \"le_custom_dir\": null,\n  \"overlay\": true,\n"
            "  \"overlay_key\": \"grave\",\n  \"overlay_pad\": \"view_menu\"\n}");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.app_data()), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(read_settings_file(env.folders()), s);
}

TEST(SettingsPaths, GameSettingsDirPrecedence) {
  fixtures::ScopedAppFolders env;
  AppState state{env.folders()};
  EXPECT_EQ(game_settings_dir(state), env.root() / "EA SPORTS FC 27" / "settings");
  Settings s;
  // An empty string counts as unset, but a path with spaces around it is used exactly as given.
  s.settings_dir = "";
  state.settings.set(s);
  EXPECT_EQ(game_settings_dir(state), env.root() / "EA SPORTS FC 27" / "settings");
  s.settings_dir = " /x/y ";
  state.settings.set(s);
  EXPECT_EQ(game_settings_dir(state), std::filesystem::path(" /x/y "));

  // With nothing set in the environment, the game path becomes relative and app_data moves under
  // the system's temporary folder.
  AppState bare{app_program_folders(platform::FakeEnvironment())};
  EXPECT_EQ(game_settings_dir(bare), std::filesystem::path("EA SPORTS FC 27") / "settings");
  EXPECT_EQ(bare.folders.app_data.parent_path(), std::filesystem::temp_directory_path());
}
