// Live Editor's version_info.json as the Live Editor choice and the game's build label read
// it: the document, the title-update label of each game version it names, and whether a copy
// supports each game version of its compatibility table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_machine.hpp"
#include "le_choice.hpp"
#include "scratch_file.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/compat.hpp"

using namespace vnk;

namespace {

// The keys of the member `name` of the document, when it is an object.
std::vector<std::string> member_keys(const core::Json& doc, const char* name) {
  std::vector<std::string> keys;
  if (!doc.is_object()) return keys;
  auto it = doc.find(name);
  if (it == doc.end() || !it->is_object()) return keys;
  for (auto m = it->begin(); m != it->end(); ++m) keys.push_back(m.key());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::scratch_file("version_info.json", data, size);
  platform::FakeMachine m;
  m.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 27", "Data Dir", fuzz::scratch_dir().string());
  const platform::Machine machine = m.machine();
  const std::optional<core::Json> doc = launch::read_le_version_info(core::GameEdition::Fc27, machine);
  if (!doc) return 0;
  for (const std::string& game : member_keys(*doc, "game_ver")) {
    (void)launch::le_game_version_label(*doc, game);
    (void)launch::game_build_label(core::GameEdition::Fc27, game, machine);
  }
  for (const std::string& game : member_keys(*doc, "compatibility")) {
    for (const char* version : {"27.1.0", "v27", "", "4294967296"})
      (void)launch::le_supports_game(std::string(version), game, doc);
  }
  return 0;
}
