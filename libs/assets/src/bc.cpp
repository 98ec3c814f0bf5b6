// Block-compressed colour and single-channel blocks.
#include "dds.hpp"
#include "vnk/core/bytes.hpp"

namespace vnk::assets {
namespace {

// Widens each channel to 8 bits with rounding, in integers only. Both ends stay exact: red 31
// gives (31 * 527 + 23) >> 6 = 255, green 63 gives (63 * 259 + 33) >> 6 = 255, and 0 stays 0.
Rgba colour565(std::uint16_t c) {
  unsigned r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return {static_cast<std::uint8_t>((r * 527 + 23) >> 6), static_cast<std::uint8_t>((g * 259 + 33) >> 6),
          static_cast<std::uint8_t>((b * 527 + 23) >> 6), 255};
}

Rgba mix(const Rgba& a, unsigned wa, const Rgba& b, unsigned wb) {
  unsigned d = wa + wb;
  return {static_cast<std::uint8_t>((wa * a[0] + wb * b[0]) / d), static_cast<std::uint8_t>((wa * a[1] + wb * b[1]) / d),
          static_cast<std::uint8_t>((wa * a[2] + wb * b[2]) / d), 255};
}

}  // namespace

std::array<Rgba, 16> decode_bc1_colour_block(const std::uint8_t* block, bool three_colour) {
  std::uint16_t c0 = core::load_le<std::uint16_t>(block);
  std::uint16_t c1 = core::load_le<std::uint16_t>(block + 2);
  std::array<Rgba, 4> palette;
  palette[0] = colour565(c0);
  palette[1] = colour565(c1);
  // The order of the two raw 16-bit values selects the palette, so they are compared before
  // expansion. Equal values count as three-colour, where index 3 is transparent black; without
  // `three_colour` the order is ignored.
  if (three_colour && c0 <= c1) {
    palette[2] = mix(palette[0], 1, palette[1], 1);
    palette[3] = {0, 0, 0, 0};
  } else {
    palette[2] = mix(palette[0], 2, palette[1], 1);
    palette[3] = mix(palette[0], 1, palette[1], 2);
  }
  std::uint32_t bits = core::load_le<std::uint32_t>(block + 4);
  std::array<Rgba, 16> out;
  for (unsigned i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
  return out;
}

std::array<std::uint8_t, 16> decode_bc4_block(const std::uint8_t* block) {
  unsigned e0 = block[0], e1 = block[1];
  std::array<std::uint8_t, 8> v{static_cast<std::uint8_t>(e0), static_cast<std::uint8_t>(e1)};
  if (e0 > e1) {
    // Six steps between the ends: with e0 = 70 and e1 = 0, v[2] is 6 * 70 / 7 = 60 and v[7] is 70
    // / 7 = 10.
    for (unsigned k = 0; k < 6; ++k) v[2 + k] = static_cast<std::uint8_t>(((6 - k) * e0 + (1 + k) * e1) / 7);
  } else {
    // Equal ends also come here: four steps, then fixed 0 and 255.
    for (unsigned k = 0; k < 4; ++k) v[2 + k] = static_cast<std::uint8_t>(((4 - k) * e0 + (1 + k) * e1) / 5);
    v[6] = 0;
    v[7] = 255;
  }
  // Sixteen 3-bit indices fill these six bytes exactly, the first pixel in the lowest bits.
  const std::uint64_t bits = core::ByteReader(block + 2, 6).le_at(0, 6);
  std::array<std::uint8_t, 16> out;
  for (unsigned i = 0; i < 16; ++i) out[i] = v[(bits >> (3 * i)) & 7];
  return out;
}

}  // namespace vnk::assets
