// The version resource of an executable, read by seeking through its headers; the
// VS_VERSION_INFO block on its own; and a Live Editor copy's version, taken from the same
// bytes as its changelog and else from them as its launcher's version resource.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "le_folder.hpp"
#include "pe_version.hpp"
#include "scratch_file.hpp"
#include "vnk/launch/pe.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path exe = fuzz::scratch_file("Launcher.exe", data, size);
  if (auto v = launch::read_pe_version(exe)) (void)launch::product_version_text(*v);
  if (auto v = launch::parse_version_block(std::string_view(reinterpret_cast<const char*>(data), size))) {
    (void)launch::version_numbers_text(v->file_version);
  }
  if (auto version = launch::read_live_editor_version({exe, exe, exe})) {
    (void)launch::edition_of_le_version(version);
  }
  return 0;
}
