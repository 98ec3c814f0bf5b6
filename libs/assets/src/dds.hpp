// DDS textures (BC1-BC5 and 24/32-bit mask formats) to RGBA pixels and PNG files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/assets/error.hpp"

namespace vnk::assets {

inline constexpr std::uint32_t kMaxDdsSide = 8192;

// Width × height pixels of red, green, blue, alpha; rows top to bottom, no padding.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string pixels;
};

using Rgba = std::array<std::uint8_t, 4>;

// The 16 pixels of an 8-byte BC1 colour block; `three_colour` allows the mode with
// transparent black (BC1 itself, not the colour half of BC2 and BC3).
std::array<Rgba, 16> decode_bc1_colour_block(const std::uint8_t* block, bool three_colour);
// The 16 values of an 8-byte BC4 block (also the alpha of BC3).
std::array<std::uint8_t, 16> decode_bc4_block(const std::uint8_t* block);

// The top-level image of the texture.
AssetResult<RgbaImage> decode_dds(std::string_view dds);
AssetResult<std::string> dds_to_png(std::string_view dds);
// As dds_to_png, any failure giving nothing.
std::optional<std::string> decode_dds_to_png(std::string_view dds);

// A DDS error from a fixed message text.
AssetError dds_error(std::string message);

// An 8-bit RGBA PNG: fast deflate, adaptive filter per row, no ancillary chunks.
AssetResult<std::string> encode_png(const RgbaImage& image);

}  // namespace vnk::assets
