// Writes the machine the browser tests drive the program on, into the folder given as the one
// argument, and prints where each part lies as one JSON object:
//   packs/Sao Khuê FC 27   an FC 27 pack with Mod Manager, mods, a squad file and Live Editor
//   packs/Biển Xanh        an FC 26 pack without Live Editor
//   source/Ngôi Sao FC 27  a pack to be archived by `rar` at test time
//   game                   the FC 27 install, found through registry.json, with a face (player
//                          201) and a light crest (club 5) in its data and the test Oodle library
//   live_editor            a Live Editor copy of the user's own
//   local                  LOCALAPPDATA: the game's fcsetup.ini (full screen) and career saves:
//                          a synthetic career (the newest, an hour old) and an unreadable one
//                          (two days old)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/dds_writer.hpp"
#include "support/game_data_tree.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "support/rar_fixtures.hpp"
#include "support/save_writer.hpp"
#include "support/synthetic_save.hpp"
#include "vnk/save/embedded.hpp"

namespace fs = std::filesystem;
using namespace vnk::test;

namespace {

// The game's build as the third part of its version; the pack's mods carry the same build.
constexpr std::uint32_t kBuild = 1407562;
const std::string kGameVersion = "1.0." + std::to_string(kBuild) + ".0";

fs::path fc27_pack(const fs::path& root, const std::string& code, std::size_t mod_bytes) {
  PackTree t;
  t.ma_goi = code;
  t.squads = {"Squads20261201120000"};
  t.mods = {{"giai_dau.fifamod", kBuild}, {"ao_dau.fifamod", kBuild}};
  t.mm_files["FIFA Mod Manager FC27.json"] = profile_json("FC27", {"giai_dau.fifamod", "ao_dau.fifamod"});
  const fs::path main_dir = write_pack_tree(root, t);
  write_live_editor(main_dir / "le", live_editor_of_version("27.2.2"));
  if (mod_bytes) write_bytes(main_dir / "mm" / "mod_cua_bo" / code / "san.fifamod", mod_file_bytes(kBuild, 2, "san", noise(mod_bytes)));
  return main_dir;
}

// Sets the file's modification time `age` before now.
void age_file(const fs::path& file, std::chrono::hours age) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// The career the browser tests read through the program.
fs::path write_synthetic_career(const fs::path& settings) {
  SyntheticSaveOptions o;
  o.title = "Sao Khuê - Mùa 2";
  const SyntheticSave s = make_synthetic_save(vnk::save::embedded_file("data/meta.json"), o);
  const fs::path file = settings / "CmMgrC20261210200000001";
  write_bytes(file, s.save);
  age_file(file, std::chrono::hours(1));
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path dir = fs::absolute(argv[1]);
  const fs::path packs = dir / "packs", local = dir / "local";

  const fs::path fc27 = packs / "Sao Khuê FC 27";
  fc27_pack(fc27, "SK27", 0);
  const fs::path fc26 = packs / "Biển Xanh";
  PackTree old;
  old.nested = false;
  old.ma_goi = "BX26";
  old.mods = {{"bien_xanh.fifamod", kBuild}};
  old.mm_files["FIFA Mod Manager FC26.json"] = profile_json("FC26", {"bien_xanh.fifamod"});
  write_pack_tree(fc26, old);
  const fs::path source = dir / "source" / "Ngôi Sao FC 27";
  fc27_pack(source, "NS27", 3 << 20);

  GameInstallTree game;
  game.exe_version = version_info({1, 0, 0, 0}, {1, 0, 0, 0}, u"1.0.0.0", std::u16string(kGameVersion.begin(), kGameVersion.end()));
  game.installer_version = kGameVersion;
  write_game_install(dir / "game", game);
  install_test_oodle(dir / "game");
  GameDataSpec data;
  data.files = {{"data/ui/imgAssets/heads/p201.dds", dds_file({8, 8, "DXT5", 0, 0, {}, false, bc3_gradient_blocks(8, 8)})},
                {"data/ui/imgAssets/crest/light/l5.dds", dds_file({4, 4, "DXT1", 0, 0, {}, false, std::string(8, '\x1F')})}};
  write_game_data(dir / "game", data);
  write_live_editor(dir / "live_editor", live_editor_of_version("27.2.4"));
  write_bytes(dir / "registry.json",
              registry_file_json({{"HKEY_LOCAL_MACHINE\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", {{"Install Dir", (dir / "game").string()}}},
                                  {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Live Editor\\FC 27", {{"Data Dir", (dir / "le_data").string()}}}}));
  fs::create_directories(dir / "le_data");

  const fs::path game_home = local / "EA SPORTS FC 27";
  write_bytes(game_home / "fcsetup.ini", "FULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 0\r\nRESOLUTIONWIDTH = 1920\r\n");
  CareerSaveDef save;
  save.title = "Sao Khuê - Mùa 1";
  save.parts = {{"", std::string(64, 'x')}};
  const fs::path unreadable = game_home / "settings" / "CmMgrC20261209181500012";
  write_bytes(unreadable, write_career_save(save));
  age_file(unreadable, std::chrono::hours(48));
  const fs::path career = write_synthetic_career(game_home / "settings");

  nlohmann::json out = {
      {"packs", {fc27.string(), fc26.string()}},
      {"source", source.string()},
      {"game", (dir / "game").string()},
      {"registry", (dir / "registry.json").string()},
      {"live_editor", (dir / "live_editor").string()},
      {"local_app_data", local.string()},
      {"saves", {career.string(), unreadable.string()}},
  };
  std::puts(out.dump().c_str());
  return 0;
}
