// The version resource of an executable, read by seeking through its headers, and the
// VS_VERSION_INFO block on its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scratch_file.hpp"
#include "vnk/launch/pe.hpp"

using namespace vnk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto v = launch::read_pe_version(fuzz::scratch_file("Launcher.exe", data, size))) {
    (void)launch::product_version_text(*v);
  }
  if (auto v = launch::parse_version_block(std::string_view(reinterpret_cast<const char*>(data), size))) {
    (void)launch::version_numbers_text(v->file_version);
  }
  return 0;
}
