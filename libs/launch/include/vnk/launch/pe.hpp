// The version resource of a PE file, read by seeking: the file is never loaded whole.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "vnk/launch/error.hpp"

namespace vnk::launch {

struct PeVersion {
  std::array<std::uint16_t, 4> file_version{};
  std::array<std::uint16_t, 4> product_version{};
  std::optional<std::string> string_file_version;
  // Absent also when the first ProductVersion entry is blank.
  std::optional<std::string> string_product_version;
  friend bool operator==(const PeVersion&, const PeVersion&) = default;
};

std::expected<PeVersion, LaunchError> read_pe_version(const std::filesystem::path& path);

// The product version text when present, else the fixed product version's numbers.
std::string product_version_text(const PeVersion& v);

}  // namespace vnk::launch
