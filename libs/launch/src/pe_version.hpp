// The parts of the PE version reading that the launch's other readers share: the
// VS_VERSION_INFO block reader and the version numbers as text.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vnk/launch/error.hpp"
#include "vnk/launch/pe.hpp"

namespace vnk::launch {

// The two readings of a VS_VERSION_INFO block; the header walk hands its bytes here.
std::expected<PeVersion, LaunchError> parse_version_block(std::string_view block);

// "a.b.c.d" in decimal.
std::string version_numbers_text(const std::array<std::uint16_t, 4>& v);

}  // namespace vnk::launch
