/*
 * Checks where the game and the mod library are looked for. The tests fill a fake registry and
 * scratch folders, then compare what was found together with the source that supplied it. The game
 * search goes through registry keys until one names a folder holding the edition's executable; the
 * library search tries the Mod Manager configuration, then the registry, then the folders on the
 * drives.
 */
#include <gtest/gtest.h>

#include "fake_machine.hpp"
#include "mod_library.hpp"
#include "support/game_tree.hpp"
#include "vnk/core/files.hpp"
#include "vnk/launch/detect.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::platform::FakeMachine;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;

TEST(FindGameDir, FirstSourceWhoseFolderHoldsTheExecutable) {
  ScratchDir tmp;
  write_bytes(tmp / "stale" / "FC26.exe", "MZ");
  write_bytes(tmp / "game" / "FC27.exe", "MZ");
  FakeMachine m;
  // Live Editor's key comes first, but its folder lacks FC27.exe, so it is passed over. So is the
  // blank value after it, and the third key answers with its spaces and tab trimmed.
  m.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 27", "Game Dir", (tmp / "stale").string());
  m.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", "Install Dir", "   ");
  m.registry.set("HKLM\\SOFTWARE\\WOW6432Node\\EA Sports\\EA SPORTS FC 27", "Install Dir",
                 "  " + (tmp / "game").string() + " \t");
  EXPECT_EQ(find_game_dir(GameEdition::Fc27, m.registry),
            (GameInstall{tmp / "game", tmp / "game" / "FC27.exe", "HKLM\\SOFTWARE\\WOW6432Node\\EA Sports\\EA SPORTS FC 27"}));
  // The stale record holds FC26.exe, so it answers for FC 26 through Live Editor's key.
  m.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 26", "Game Dir", (tmp / "stale").string());
  EXPECT_EQ(find_game_dir(GameEdition::Fc26, m.registry)->registry_key, "HKLM\\SOFTWARE\\Live Editor\\FC 26");
  EXPECT_EQ(find_game_dir(GameEdition::Fc27, FakeMachine().registry), std::nullopt);

  // Each of the three keys answers alone, through its own value name only.
  for (const auto& [key, value] : {std::pair{"HKLM\\SOFTWARE\\Live Editor\\FC 26", "Game Dir"},
                                   std::pair{"HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 26", "Install Dir"},
                                   std::pair{"HKLM\\SOFTWARE\\WOW6432Node\\EA Sports\\EA SPORTS FC 26", "Install Dir"}}) {
    FakeMachine one;
    const char* other = std::string_view(value) == "Game Dir" ? "Install Dir" : "Game Dir";
    // The folder is right but the value name belongs to the other kind of key, so nothing is found
    // until the correct name is added below.
    one.registry.set(key, other, (tmp / "stale").string());
    EXPECT_EQ(find_game_dir(GameEdition::Fc26, one.registry), std::nullopt) << key;
    one.registry.set(key, value, (tmp / "stale").string());
    ASSERT_TRUE(find_game_dir(GameEdition::Fc26, one.registry)) << key;
    EXPECT_EQ(find_game_dir(GameEdition::Fc26, one.registry)->registry_key, key);
  }
}

// An FC 26 pack on a machine whose drives C, D and E are empty scratch folders. A test adds
// configuration files, registry values or library folders before calling find().
class FindModLibrary : public ::testing::Test {
 protected:
  FindModLibrary() : tmp_() {
    pack_.mm_dir = tmp_ / "pack" / "mm";
    pack_.game = GameEdition::Fc26;
    fs::create_directories(pack_.mm_dir);
    for (const char* d : {"c", "d", "e"}) fs::create_directories(tmp_ / d);
    m_.drives.add('C', tmp_ / "c");
    m_.drives.add('D', tmp_ / "d");
    m_.drives.add('E', tmp_ / "e");
  }
  void config(const char* name, std::string_view json) { write_bytes(pack_.mm_dir / vnk::core::path_from_utf8(name), json); }
  std::optional<ModLibrary> find() { return find_mod_library(pack_, m_.machine()); }

  ScratchDir tmp_;
  PackInfo pack_;
  FakeMachine m_;
};

TEST_F(FindModLibrary, ConfigurationWithADriveLetterWins) {
  // The byte order mark and the spaces around the path are dropped. X: is no drive of this
  // machine, so the path is taken without having to exist, and E: from the registry loses.
  config("FIFA Mod Manager FC26.json", "\xEF\xBB\xBF{\"ModLibraryPath\": \"  X:\\\\Mods\\\\FC26 \"}");
  m_.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 26", "Install Dir", "E:\\Games\\FC 26");
  EXPECT_EQ(find(), (ModLibrary{fs::path("X:\\Mods\\FC26"), ModLibrarySource::FromConfig}));
  EXPECT_EQ(report_label(ModLibrarySource::FromConfig), "cấu hình Mod Manager");
  EXPECT_EQ(log_label(ModLibrarySource::SingleFolder), "thu muc kho duy nhat");
}

// The FC 26 configuration and the first Install Dir hold relative paths, and the FC 27 file is not
// for this pack, so all three are passed over. The WOW6432Node value then gives drive E despite
// its leading space and lower-case letter; C: from Live Editor's key is not used.
TEST_F(FindModLibrary, RelativeOrForeignConfigurationFallsToTheRegistry) {
  config("FIFA Mod Manager FC26.json", R"({"ModLibraryPath": "Mods\\FC26"})");
  config("FIFA Mod Manager FC27.json", R"({"ModLibraryPath": "D:\\Other"})");
  m_.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 26", "Game Dir", "C:\\LE");
  m_.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 26", "Install Dir", "Games\\FC 26");
  m_.registry.set("HKLM\\SOFTWARE\\WOW6432Node\\EA Sports\\EA SPORTS FC 26", "Install Dir", " e:\\Games\\FC 26");
  // The library need not exist yet.
  EXPECT_EQ(find(), (ModLibrary{tmp_ / "e" / "FIFA Mod Manager" / "Mods" / "FC26", ModLibrarySource::FromRegistry}));
}

// No match and two matches both give no answer. The FC 27 folder on C does not count for an FC 26
// pack.
TEST_F(FindModLibrary, SearchNeedsExactlyOneFolder) {
  EXPECT_EQ(find(), std::nullopt);
  fs::create_directories(tmp_ / "d" / "FIFA Mod Manager" / "Mods" / "FC26");
  fs::create_directories(tmp_ / "c" / "FIFA Mod Manager" / "Mods" / "FC27");
  EXPECT_EQ(find(), (ModLibrary{tmp_ / "d" / "FIFA Mod Manager" / "Mods" / "FC26", ModLibrarySource::SingleFolder}));
  fs::create_directories(tmp_ / "e" / "FIFA Mod Manager" / "Mods" / "FC26");
  EXPECT_EQ(find(), std::nullopt);
}
