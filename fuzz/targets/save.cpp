// A career save file, compressed or stored raw, as the analysis reads it.
#include <cstddef>
#include <cstdint>

#include "career_check.hpp"
#include "scratch_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vnk::fuzz::analyse_career_file(vnk::fuzz::scratch_file("CmMgrC20250101", data, size));
  return 0;
}
