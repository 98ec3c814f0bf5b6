// One t3db database, given as the career database and again as the squad database of a raw
// career save, as the analysis reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "career_check.hpp"
#include "scratch_file.hpp"

namespace {

// A raw save's header: "FBCHUNKS", then zeros up to where the payload of a compressed save
// would begin.
constexpr std::size_t kRawHeaderLen = 2790;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file(kRawHeaderLen, '\0');
  file.replace(0, 8, "FBCHUNKS");
  const std::string database(reinterpret_cast<const char*>(data), size);
  file += database;
  file += database;
  vnk::fuzz::analyse_career_file(vnk::fuzz::scratch_file(
      "CmMgrC20250101", reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  return 0;
}
