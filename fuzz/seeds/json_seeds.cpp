// Seeds of the JSON readers: the program's own writers and the test writers of the files that
// other programs leave for it.
#include "seeds.hpp"

#include "packs/pack_registry.hpp"
#include "program/settings.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "vnk/core/edition.hpp"
#include "mods_config.hpp"

namespace vnk::fuzz_seeds {

// The texts built first are written twice, once for the general JSON reader and once for the
// reader of that format, so both start from the same valid files.
void write_json_seeds(SeedWriter& out) {
  app::Settings custom = app::settings_default();
  // Backslashes and Vietnamese letters make the writer's output cover JSON escapes and multi-byte
  // UTF-8.
  custom.settings_dir = "C:\\Users\\Người chơi\\Documents\\FC 27\\settings";
  custom.le_choice = "external";
  custom.le_custom_dir = "D:\\FC 27 Live Editor";
  custom.overlay_key = "f8";
  const std::string settings = app::settings_file_text(custom);
  // The last path repeats the first one of the first list.
  const std::string packs = app::registry_file_text(
      {{"D:\\Mods\\Bản Mod FC27 #TU5", "E:\\packs\\Goi 2"}, {"D:\\Old"}, "D:\\Mods\\Bản Mod FC27 #TU5"});
  const std::string version_info = test::version_info_json(
      {{"1.0.3", "TU3"}, {"1.1.0", "v4"}}, {{"1.0.3", {"27.1.0", "27.3"}}, {"1.1.0", {"27.4.0", "27.9.9"}}});

  out.write("json", "settings", settings);
  out.write("json", "packs", packs);
  out.write("json", "version_info", version_info);
  // Holds the limits of 64-bit integers, 2^64 - 1 and -2^63, and a surrogate pair. The raw literal
  // keeps the escapes as text, leaving their decoding to the reader.
  out.write("json", "values", R"([null, true, false, -0, 1.5e300, 18446744073709551615, -9223372036854775808, "\u00e9\ud83d\ude00\n", {}, []])");
  out.write("json", "nested", R"({"a": {"b": [[{"c": "Đội 1"}]]}, "d": [1, 2, {"e": null}]})");

  out.write("settings", "default", app::settings_file_text(app::settings_default()));
  out.write("settings", "custom", settings);
  out.write("settings", "array_form", R"(["le", "dark", false, true, null, "pack", " D:\\LE ", false, "home", "off"])");
  // Most members are absent, one value has spaces and capitals around a known word, and "extra" is
  // an unknown name.
  out.write("settings", "partial", R"({"theme": "light", "le_choice": " PACK ", "overlay_pad": "l3_r3", "extra": 1})");

  out.write("packs", "registry", packs);
  out.write("packs", "empty", app::registry_file_text({}));
  out.write("packs", "plain_list", R"(["D:\\Mods\\A", "D:\\Mods\\B"])");
  out.write("packs", "array_form", R"([["D:\\A"], [], null])");

  // Build is 2^32, one more than 32 bits can hold. The root key is spelled in its long and its
  // short form.
  out.write("registry", "game_and_le",
            R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\EA Sports\\FC 27": {"Install Dir": "C:\\Games\\FC 27\\", "Build": 4294967296},)"
            R"( "HKLM\\SOFTWARE\\Live Editor\\FC 27": {"Data Dir": "C:\\FC 27 Live Editor", "Version": 3}})");
  // Irregular on purpose: doubled and trailing backslashes, an unknown root, an array where an
  // object belongs, and the names "A" and "a" that differ only in case.
  out.write("registry", "kinds",
            R"({"hkcu\\Software\\\\Vantora\\": {"Paths": ["D:\\A", "Đội"], "Bad": -1, "Other": null, "Z": 1.5},)"
            R"( "HKXX\\Software": {"A": "b"}, "HKU": [], "HKEY_CLASSES_ROOT\\x": {"A": "1", "a": 2}})");

  out.write("version_info", "two_versions", version_info);
  // Starts with a UTF-8 byte order mark; the versions carry a "v", spaces or a fourth part.
  out.write("version_info", "bom_and_v", "\xEF\xBB\xBF" + test::version_info_json({{"1.0.0", " V2 "}}, {{"1.0.0", {"v27.0", "27.0.1.0"}}}));

  out.write("le_config", "fc27_template", std::string(launch::le_config_template(core::GameEdition::Fc27)));
  out.write("le_config", "fc26_file", launch::le_config_file_text(core::GameEdition::Fc26));
  out.write("le_config", "shown", "\xEF\xBB\xBF{\r\n    \"launcher\": {\r\n        \"show_disclaimer_msg\": true,\r\n        \"theme\": 1\r\n    }\r\n}");
  // The second "launcher" sits inside another object, so a plain text search for the name would
  // find it too.
  out.write("le_config", "no_member", "{\"launcher\": {}, \"other\": {\"launcher\": 2}}");

  out.write("pack_files", "fc27", test::profile_json("FC27", {"a.fifamod", "", "D:\\mods\\b.fifamod.2"}));
  out.write("pack_files", "fc26_exe", test::profile_json("FC26", {}, "C:\\Games\\FC 26\\FC26.exe"));
  // Plain text, not JSON: the code follows a byte order mark and an empty line, with spaces around
  // it.
  out.write("pack_files", "pack_code", "\xEF\xBB\xBF\n  GOI-27 \r\nsecond line\n");
}

}  // namespace vnk::fuzz_seeds
