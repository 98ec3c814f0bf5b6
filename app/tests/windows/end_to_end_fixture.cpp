// Writes the machine the Windows program's end-to-end test runs on, into the folder given as
// the one argument: an FC 26 pack named as users name theirs ("Đội Hình Mùa Giải/Main/mm",
// pack code "ĐộiHình26", two mods of the game's build in its own mods folder, a squad file)
// and the FC 26 install (game/FC26.exe with its version), which the test names in the registry.
// With a second argument, the game's settings folder of that user: a career save named and
// titled in Vietnamese. With a third, a Live Editor copy in that folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "support/synthetic_save.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/embedded.hpp"

namespace fs = std::filesystem;
using namespace vnk::test;

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: end_to_end_fixture <folder> [<game settings folder> [<Live Editor folder>]]\n");
    return 2;
  }
  const fs::path root = argv[1];
  constexpr std::uint32_t kBuild = 1407562;
  PackTree pack;
  pack.ma_goi = "ĐộiHình26";
  pack.squads = {"Squads20261201120000"};
  pack.mods = {{"giai_dau.fifamod", kBuild}, {"ao_dau.fifamod", kBuild}};
  pack.mm_files["FIFA Mod Manager FC26.json"] = profile_json("FC26", {"giai_dau.fifamod", "ao_dau.fifamod"});
  write_pack_tree(root / vnk::core::path_from_utf8("Đội Hình Mùa Giải"), pack);

  GameInstallTree game;
  game.exe_name = "FC26.exe";
  // Each part of a version resource is 16 bits: the build is split over the last two.
  constexpr std::uint16_t kHigh = kBuild >> 16, kLow = kBuild & 0xFFFF;
  game.exe_version = version_info({1, 0, kHigh, kLow}, {1, 0, kHigh, kLow}, u"1.0.1407562.0", u"1.0.1407562.0");
  game.installer_version = "1.0.1407562.0";
  write_game_install(root / "game", game);

  if (argc >= 3) {
    SyntheticSaveOptions career;
    career.players = 60;
    career.team_player_links = 80;
    career.teams = 8;
    career.leagues = 2;
    career.squad_files = 0;
    career.title = "Sự nghiệp Đội Hình Mùa Giải";
    career.career_name = "Đội Hình Mùa Giải";
    const SyntheticSave save = make_synthetic_save(vnk::save::embedded_file("data/fc26/meta.json"), career);
    const fs::path settings = argv[2];
    fs::create_directories(settings);
    if (!vnk::core::write_file(settings / vnk::core::path_from_utf8("CmMgrCĐộiHình20261201"), save.save)) {
      std::fprintf(stderr, "the career save was not written\n");
      return 1;
    }
  }
  if (argc >= 4) write_live_editor(argv[3]);
  return 0;
}
