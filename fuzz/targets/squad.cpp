// A squad file as the analysis reads it for the players' edited names, as each edition.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "scratch_file.hpp"
#include "vnk/save/names.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::scratch_file("Squads20250101", data, size);
  for (const bool is_fc27 : {true, false}) {
    save::NameResolver names = save::new_name_resolver(is_fc27);
    (void)save::read_squad_file_names(names, file, is_fc27);
  }
  return 0;
}
