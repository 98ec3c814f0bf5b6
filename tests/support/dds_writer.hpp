// DDS texture files for tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vnk::test {

struct DdsSpec {
  std::uint32_t width = 4;
  std::uint32_t height = 4;
  std::string fourcc;        // "DXT1" ... "BC5U", or "DX10" with `dxgi`; empty: uncompressed
  std::uint32_t dxgi = 0;
  std::uint32_t bit_count = 32;                // uncompressed
  std::array<std::uint32_t, 4> masks{};        // red, green, blue, alpha
  bool alpha_flag = false;                     // pixel-format flag 0x1
  std::string data;                            // the pixel data after the header
};

// The 128-byte header (148 with "DX10") followed by the data.
std::string dds_file(const DdsSpec& spec);

// BC3 blocks for a w × h texture shaped like a face picture: smooth colour and alpha
// gradients, indices varying within each block.
std::string bc3_gradient_blocks(std::uint32_t width, std::uint32_t height);

}  // namespace vnk::test
