/*
 * Builds DDS textures as byte strings. The header is written field by field through put_le, so the
 * order of the calls is the file layout, and the pixel data follows unchanged. The BC3 generator
 * fills whole 4 × 4 blocks, row by row, and its result can serve as that data.
 */
#include "support/dds_writer.hpp"

#include "support/frostbite_writer.hpp"

namespace vnk::test {

std::string dds_file(const DdsSpec& s) {
  std::string f = "DDS ";
  put_le(f, 124, 4);
  put_le(f, 0x1007, 4);  // caps, height, width, pixel format
  put_le(f, s.height, 4);
  put_le(f, s.width, 4);
  put_le(f, 0, 4);   // pitch
  put_le(f, 0, 4);   // depth
  put_le(f, 1, 4);   // mipmaps
  f.append(44, '\0');
  put_le(f, 32, 4);  // pixel format size
  std::uint32_t flags = s.fourcc.empty() ? 0x40 : 0x4;
  if (s.alpha_flag) flags |= 0x1;
  put_le(f, flags, 4);
  // The field is four bytes wide: a longer code is cut, and a non-empty one under four characters
  // would shift every later field.
  f += s.fourcc.empty() ? std::string(4, '\0') : s.fourcc.substr(0, 4);
  put_le(f, s.fourcc.empty() ? s.bit_count : 0, 4);
  for (std::uint32_t m : s.masks) put_le(f, m, 4);
  put_le(f, 0x1000, 4);  // caps
  f.append(16, '\0');
  if (s.fourcc == "DX10") {
    put_le(f, s.dxgi, 4);
    put_le(f, 3, 4);  // 2D texture
    put_le(f, 0, 4);
    put_le(f, 1, 4);
    put_le(f, 0, 4);
  }
  return f + s.data;
}

std::string bc3_gradient_blocks(std::uint32_t width, std::uint32_t height) {
  std::string out;
  // Partial blocks count as whole ones: a width of 5 gives (5 + 3) / 4 = 2 blocks.
  const std::uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
  for (std::uint32_t by = 0; by < down; ++by) {
    for (std::uint32_t bx = 0; bx < across; ++bx) {
      std::uint32_t t = (bx * 255) / (across ? across : 1), u = (by * 255) / (down ? down : 1);
      // The first endpoint stays above the second (255 and 200 at u = 0, 192 and 73 at u = 254),
      // which selects BC3's eight-value alpha mode.
      out.push_back(static_cast<char>(255 - u / 4));  // alpha endpoints
      out.push_back(static_cast<char>(200 - u / 2));
      std::uint64_t alpha_idx = 0;
      for (unsigned i = 0; i < 16; ++i) alpha_idx |= std::uint64_t{(i + bx + by) % 8} << (3 * i);
      put_le(out, alpha_idx, 6);
      auto c565 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3); };
      put_le(out, c565(180 + t / 4, 120 + u / 3, 90 + t / 5), 2);
      put_le(out, c565(120 + u / 4, 80 + t / 4, 60 + u / 5), 2);
      std::uint32_t idx = 0;
      for (unsigned i = 0; i < 16; ++i) idx |= ((i * 7 + bx * 3 + by) % 4) << (2 * i);
      put_le(out, idx, 4);
    }
  }
  return out;
}

}  // namespace vnk::test
