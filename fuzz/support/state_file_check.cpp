/*
 * Compares a state file, or the copy set aside beside it, with the fuzz input byte for byte.
 */
#include "state_file_check.hpp"

#include <string>
#include <string_view>

#include "vnk/core/files.hpp"

namespace vnk::fuzz {

bool input_kept(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // A readable file with other bytes answers false at once, even if the copy would match.
  if (auto still = core::read_file(file)) return *still == input;
  std::filesystem::path aside = file;
  aside += ".bad";
  auto moved = core::read_file(aside);
  return moved && *moved == input;
}

}  // namespace vnk::fuzz
