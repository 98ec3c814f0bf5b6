/*
 * Builds mod pack and game install folders from small made-up contents, nearly all of them written
 * through write_bytes(). Names given as UTF-8 go through path_from_utf8() before they join a path,
 * since a plain std::string is read in the local code page on Windows. profile_json() and
 * mod_file_bytes() only return bytes and leave the writing to their caller.
 */
#include "support/game_tree.hpp"

#include <nlohmann/json.hpp>
#include "vnk/core/files.hpp"

namespace vnk::test {

void write_bytes(const fs::path& file, std::string_view bytes) {
  write_tree(file.parent_path(), {{file.filename().string(), std::string(bytes)}});
}

std::string mod_file_bytes(std::uint32_t build, std::uint8_t format_version, std::string_view name_field,
                           std::string_view body) {
  std::string b = "FETM";
  b += static_cast<char>(format_version);
  b += static_cast<char>(name_field.size());
  b += std::string(3, '\x01');
  b += name_field;
  // With the default 3-byte name the build takes bytes 12 to 15, after 4 of magic, 1 version, 1
  // length, 3 filler and 3 name bytes. The length is a single byte, so name_field can have at most
  // 255.
  for (int i = 0; i < 4; ++i) b += static_cast<char>((build >> (8 * i)) & 0xFF);
  b += body;
  return b;
}

std::string profile_json(std::string_view edition, const std::vector<std::string>& applied_files,
                         std::optional<std::string> default_exe) {
  // Made an array up front, so an empty list is written as [] and not as null.
  nlohmann::ordered_json applied = nlohmann::ordered_json::array();
  for (const std::string& f : applied_files) {
    if (f.empty()) {
      applied.push_back({{"IsSeparator", true}, {"ModFilePath", ""}});
    } else {
      applied.push_back({{"IsSeparator", false}, {"ModFilePath", f}});
    }
  }
  nlohmann::ordered_json doc;
  doc["Profiles"][std::string(edition)] = nlohmann::ordered_json::array({{{"Name", "Default"}, {"AppliedMods", applied}}});
  // Without a path there is no GamesConfig key at all.
  if (default_exe) doc["GamesConfig"]["DefaultGameExecutablePath"] = *default_exe;
  return doc.dump(2);
}

fs::path write_pack_tree(const fs::path& root, const PackTree& pack) {
  const fs::path main_dir = pack.nested ? root / "Main" : root;
  const fs::path mm = main_dir / "mm";
  write_bytes(mm / "FIFA Mod Manager.exe", "MZ");
  if (pack.live_editor) write_bytes(main_dir / "le" / "Launcher.exe", "MZ");
  if (pack.ma_goi) write_bytes(mm / "ma_goi.txt", *pack.ma_goi);
  for (const std::string& s : pack.squads) write_bytes(mm / vnk::core::path_from_utf8(s), "squad data");
  std::string folder = pack.mods_folder;
  // Keeps the text up to the first line break, or all of it when there is none. With no ma_goi
  // either, the mods go straight into mod_cua_bo.
  if (folder.empty() && pack.ma_goi) folder = pack.ma_goi->substr(0, pack.ma_goi->find_first_of("\r\n"));
  for (const ModFile& m : pack.mods) {
    write_bytes(mm / "mod_cua_bo" / vnk::core::path_from_utf8(folder) / vnk::core::path_from_utf8(m.name), m.build ? mod_file_bytes(*m.build) : std::string("not a mod"));
  }
  for (const auto& [name, bytes] : pack.mm_files) write_bytes(mm / vnk::core::path_from_utf8(name), bytes);
  for (const auto& [name, bytes] : pack.root_files) write_bytes(root / vnk::core::path_from_utf8(name), bytes);
  fs::create_directories(root);
  return main_dir;
}

void write_game_install(const fs::path& dir, const GameInstallTree& game) {
  write_pe(dir / vnk::core::path_from_utf8(game.exe_name), pe_with_version(game.exe_version, true));
  // Without a version, no __Installer folder is made here.
  if (game.installer_version) {
    write_bytes(dir / "__Installer" / "installerdata.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DiPManifest version=\"4.0\">\n  <buildMetaData>\n"
                "    <gameVersion version=\"" + *game.installer_version + "\"/>\n  </buildMetaData>\n</DiPManifest>\n");
  }
}

}  // namespace vnk::test
