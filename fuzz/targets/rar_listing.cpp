// An archive the user chose, listed as the import lists it (through the UnRAR library, then
// the walk of its RAR 5.0 headers), and the header walk on its own as first and as last volume.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_check.hpp"
#include "paths.hpp"
#include "rar.hpp"
#include "scratch_file.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path archive = fuzz::scratch_file("Goi FC27 v2.rar", data, size);
  if (auto listing = import::list_archive(archive, "")) {
    // The folder an import would create is always one safe name.
    VNK_FUZZ_CHECK(import::is_valid_pack_folder_name(listing->pack_name));
  }
  (void)import::check_volume(archive, true);
  (void)import::check_volume(archive, false);
  return 0;
}
