// A squad file as the analysis reads it for the players' edited names, as each edition.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "scratch_file.hpp"
#include "vnk/save/names.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::scratch_file("Squads20250101", data, size);
  for (const core::GameEdition edition : {core::GameEdition::Fc27, core::GameEdition::Fc26}) {
    save::NameResolver names = save::new_name_resolver(edition);
    (void)save::read_squad_file_names(names, file, edition);
  }
  return 0;
}
