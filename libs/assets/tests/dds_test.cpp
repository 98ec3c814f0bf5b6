/*
 * Checks the DDS decoder on textures built in memory, from single blocks up to the PNG made from a
 * whole image. bc1 and bc4 pack endpoints and indices into block bytes, t::dds_file adds the
 * header, and decode_dds turns the file into RGBA pixels that pixel reads back. Expected colours
 * are exact numbers, so they also pin how each format rounds. The refusal table compares whole
 * error texts, and a refused file must give no PNG either.
 */
#include <gtest/gtest.h>

#include "dds.hpp"
#include "printers.hpp"
#include "support/dds_writer.hpp"
#include "support/frostbite_writer.hpp"
#include "support/png_pixels.hpp"

using namespace vnk::assets;
namespace t = vnk::test;

namespace {

// Each pair is a value and its width in bytes, appended in the order given, low byte first.
std::string le_bytes(std::initializer_list<std::pair<std::uint64_t, unsigned>> fields) {
  std::string s;
  for (auto [v, w] : fields) t::put_le(s, v, w);
  return s;
}

// A BC1 colour block: endpoints and one 2-bit index per pixel.
std::string bc1(std::uint16_t c0, std::uint16_t c1, std::array<unsigned, 16> idx) {
  std::uint32_t bits = 0;
  // Pixel 0 takes the lowest two bits. kFirstFour gives 1 << 2 | 2 << 4 | 3 << 6 = 0xE4, so the
  // top row uses indices 0 to 3 and the other twelve pixels use index 0.
  for (unsigned i = 0; i < 16; ++i) bits |= idx[i] << (2 * i);
  return le_bytes({{c0, 2}, {c1, 2}, {bits, 4}});
}
// A one-channel block: two 8-bit endpoints, then a 3-bit index per pixel, 16 × 3 = 48 bits in six
// bytes.
std::string bc4(std::uint8_t e0, std::uint8_t e1, std::array<unsigned, 16> idx) {
  std::uint64_t bits = 0;
  // The index is widened before the shift, which reaches 45 for the last pixel and would not fit
  // 32 bits.
  for (unsigned i = 0; i < 16; ++i) bits |= std::uint64_t{idx[i]} << (3 * i);
  return le_bytes({{e0, 1}, {e1, 1}, {bits, 6}});
}
const std::array<unsigned, 16> kFirstFour = {0, 1, 2, 3};
const std::array<unsigned, 16> kEight = {0, 1, 2, 3, 4, 5, 6, 7};

Rgba pixel(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
  // Rows follow each other without padding, four bytes per pixel: (1, 2) in an image 4 wide starts
  // at byte 4 × (2 × 4 + 1) = 36. The position must lie inside the image.
  const auto* p = reinterpret_cast<const std::uint8_t*>(img.pixels.data()) + 4 * (y * img.width + x);
  return {p[0], p[1], p[2], p[3]};
}

// For specs that have to decode: a refusal fails the test with its error text and gives an empty
// image.
RgbaImage decoded(const t::DdsSpec& spec) {
  auto img = decode_dds(t::dds_file(spec));
  EXPECT_TRUE(img) << (img ? "" : asset_error_text(img.error()));
  return img ? *img : RgbaImage{};
}

}  // namespace

TEST(Dds, ColourBlocks) {
  // Red 3 of 31 on both ends: the three-colour mode of BC1 and the colour half of BC3 differ.
  std::string block = bc1(3 << 11, 3 << 11, kFirstFour);
  // The flag allows the three-colour mode, which applies when the first endpoint is not greater
  // than the second. Equal ends select it: index 2 is their average and index 3 is transparent
  // black. With false, index 3 stays an opaque blend.
  auto three = decode_bc1_colour_block(reinterpret_cast<const std::uint8_t*>(block.data()), true);
  EXPECT_EQ(three[0], (Rgba{25, 0, 0, 255}));
  EXPECT_EQ(three[2], (Rgba{25, 0, 0, 255}));
  EXPECT_EQ(three[3], (Rgba{0, 0, 0, 0}));
  auto four = decode_bc1_colour_block(reinterpret_cast<const std::uint8_t*>(block.data()), false);
  EXPECT_EQ(four[3], (Rgba{25, 0, 0, 255}));
  // 5-bit 16 → 132 and 6-bit 11 → 45, exact rounding; four-colour thirds rounded down.
  std::string b2 = bc1(16 << 11 | 11 << 5 | 31, 0, kFirstFour);
  auto p = decode_bc1_colour_block(reinterpret_cast<const std::uint8_t*>(b2.data()), true);
  EXPECT_EQ(p[0], (Rgba{132, 45, 255, 255}));
  EXPECT_EQ(p[1], (Rgba{0, 0, 0, 255}));
  // The first endpoint is the greater one here and the other is black, so index 2 is 2 × 132 / 3 =
  // 88 and index 3 is 132 / 3 = 44 in red.
  EXPECT_EQ(p[2], (Rgba{88, 30, 170, 255}));
  EXPECT_EQ(p[3], (Rgba{44, 15, 85, 255}));

  // With the first endpoint not above the second, only indices 2 to 5 are blends; 6 and 7 are the
  // fixed values 0 and 255.
  std::string flat = bc4(200, 200, kEight);
  auto v = decode_bc4_block(reinterpret_cast<const std::uint8_t*>(flat.data()));
  EXPECT_EQ((std::array<std::uint8_t, 8>{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}),
            (std::array<std::uint8_t, 8>{200, 200, 200, 200, 200, 200, 0, 255}));
  // With the first endpoint above the second, indices 2 to 7 are blends in sevenths, rounded down:
  // index 2 is 6 × 255 / 7 = 218.57, so 218.
  std::string ramp = bc4(255, 0, kEight);
  auto r = decode_bc4_block(reinterpret_cast<const std::uint8_t*>(ramp.data()));
  EXPECT_EQ((std::array<std::uint8_t, 8>{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]}),
            (std::array<std::uint8_t, 8>{255, 0, 218, 182, 145, 109, 72, 36}));
}

TEST(Dds, Formats) {
  const std::string colour = bc1(31 << 11, 31, kFirstFour);  // red, blue
  // Alpha is four bits per pixel, low half of the byte first: 0x21 gives 1 × 17 = 17, then 2 × 17
  // = 34.
  RgbaImage bc2 = decoded({4, 4, "DXT3", 0, 0, {}, false, le_bytes({{0x21, 1}}) + std::string(7, '\xFF') + colour});
  EXPECT_EQ(pixel(bc2, 0, 0), (Rgba{255, 0, 0, 17}));
  EXPECT_EQ(pixel(bc2, 1, 0), (Rgba{0, 0, 255, 34}));
  EXPECT_EQ(pixel(bc2, 3, 0), (Rgba{85, 0, 170, 255}));  // no three-colour mode
  // Pixel 2 has index 2 in both halves: alpha 218 from the first block, and two thirds red with
  // one third blue from the second.
  RgbaImage bc3 = decoded({4, 4, "DX10", 77, 0, {}, false, bc4(255, 0, kEight) + colour});
  EXPECT_EQ(pixel(bc3, 2, 0), (Rgba{170, 0, 85, 218}));
  RgbaImage bc4i = decoded({4, 4, "ATI1", 0, 0, {}, false, bc4(10, 20, kEight)});
  EXPECT_EQ(pixel(bc4i, 1, 0), (Rgba{20, 20, 20, 255}));
  // The first block is red and the second green. Only pixel 0 has index 1 in the green block, so
  // green is 255 there and 0 beside it.
  RgbaImage bc5 = decoded({4, 4, "BC5U", 0, 0, {}, false, bc4(9, 9, {}) + bc4(0, 255, {1})});
  EXPECT_EQ(pixel(bc5, 0, 0), (Rgba{9, 255, 0, 255}));
  EXPECT_EQ(pixel(bc5, 1, 0), (Rgba{9, 0, 0, 255}));

  // 5 × 3 from 2 × 1 BC1 blocks; what lies beyond is dropped.
  RgbaImage crop = decoded({5, 3, "DXT1", 0, 0, {}, false, bc1(0xFFFF, 0xFFFF, {}) + bc1(31, 31, {})});
  EXPECT_EQ(crop.pixels.size(), 5u * 3 * 4);
  // Column 3 is the last one of the white block and column 4 the first one of the blue block.
  EXPECT_EQ(pixel(crop, 3, 2), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixel(crop, 4, 2), (Rgba{0, 0, 255, 255}));

  // Masks: 16 in a 5-bit field is 131 (rounded down), a field of 8 or more keeps its top bits,
  // no alpha flag means opaque, a missing mask means 0.
  RgbaImage masked = decoded({1, 1, "", 0, 32, {0x1F, 0x3FF00000, 0, 0xFF00}, false, le_bytes({{0x2FF00000 | 0x1210, 4}})});
  EXPECT_EQ(pixel(masked, 0, 0), (Rgba{131, 191, 0, 255}));
  // The second pixel is the little-endian number 0x060504, so the red mask picks 6. The alpha flag
  // is set here but its mask is 0, and the pixel still comes out opaque.
  RgbaImage rgb24 = decoded({2, 1, "", 0, 24, {0xFF0000, 0xFF00, 0xFF}, true, "\x01\x02\x03\x04\x05\x06"});
  EXPECT_EQ(pixel(rgb24, 1, 0), (Rgba{6, 5, 4, 255}));
  RgbaImage rgba = decoded({1, 1, "DX10", 28, 0, {}, false, "\x01\x02\x03\x04"});
  EXPECT_EQ(pixel(rgba, 0, 0), (Rgba{1, 2, 3, 4}));
  RgbaImage bgra = decoded({1, 1, "DX10", 87, 0, {}, false, "\x01\x02\x03\x04"});
  EXPECT_EQ(pixel(bgra, 0, 0), (Rgba{3, 2, 1, 4}));
  RgbaImage bgrx = decoded({1, 1, "DX10", 93, 0, {}, false, "\x01\x02\x03\x04"});
  EXPECT_EQ(pixel(bgrx, 0, 0), (Rgba{3, 2, 1, 255}));
  // A texture with mipmaps: only the top image is read.
  RgbaImage mips = decoded({4, 4, "DXT1", 0, 0, {}, false, colour + bc1(0, 0, {}) + "tail"});
  EXPECT_EQ(pixel(mips, 0, 0), (Rgba{255, 0, 0, 255}));
}

TEST(Dds, Refusals) {
  // 128 header bytes and one 8-byte block make 136 in total, so the cuts at 127 and 135 are each
  // one byte short of what the decoder needs next.
  std::string ok = t::dds_file({4, 4, "DXT1", 0, 0, {}, false, std::string(8, '\0')});
  auto with = [&](std::size_t at, std::string_view bytes) { return std::string(ok).replace(at, bytes.size(), bytes); };
  // Cuts at 90 and 131 fall inside the bit count and the DXGI number, which are then reported as
  // 0. A width of 8193 is refused for its size, while 8192 gets as far as the data length check.
  // FourCC bytes that are not valid UTF-8 are shown as U+FFFD.
  struct Case {
    std::string file;
    std::string want;
  } cases[] = {
      {"DDS", "thiếu chữ ký DDS"},
      {with(0, "DDs "), "thiếu chữ ký DDS"},
      {ok.substr(0, 19), "header ngắn"},
      {ok.substr(0, 87), "header ngắn"},
      {with(12, le_bytes({{0, 4}})), "kích thước lạ 4x0"},
      {with(16, le_bytes({{8193, 4}})), "kích thước lạ 8193x4"},
      {with(84, "ABCD"), "FourCC ABCD chưa hỗ trợ"},
      {with(84, "\xC3X\xFFZ"), "FourCC \xEF\xBF\xBDX\xEF\xBF\xBDZ chưa hỗ trợ"},
      {t::dds_file({4, 4, "DX10", 98, 0, {}, false, std::string(16, '\0')}), "DXGI format 98 chưa hỗ trợ"},
      {t::dds_file({4, 4, "DX10", 89, 0, {}, false, std::string(64, '\0')}), "DXGI format 89 chưa hỗ trợ"},
      {t::dds_file({4, 4, "DX10", 71, 0, {}, false, ""}).substr(0, 131), "DXGI format 0 chưa hỗ trợ"},
      {t::dds_file({4, 4, "", 0, 16, {0xF800, 0x7E0, 0x1F, 0}, false, std::string(32, '\0')}),
       "DDS không nén 16 bit chưa hỗ trợ"},
      {t::dds_file({4, 4, "", 0, 32, {}, false, ""}).substr(0, 90), "DDS không nén 0 bit chưa hỗ trợ"},
      {ok.substr(0, 127), "thiếu dữ liệu ảnh"},
      {t::dds_file({4, 4, "DX10", 71, 0, {}, false, ""}).substr(0, 147), "thiếu dữ liệu ảnh"},
      {t::dds_file({2, 2, "", 0, 24, {0xFF, 0xFF00, 0xFF0000, 0}, false, std::string(11, '\0')}), "dữ liệu ảnh ngắn"},
      {ok.substr(0, 135), "dữ liệu ảnh nén ngắn"},
      {t::dds_file({8192, 8192, "DXT5", 0, 0, {}, false, std::string(64, '\0')}), "dữ liệu ảnh nén ngắn"},
  };
  for (const auto& c : cases) {
    auto r = decode_dds(c.file);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error(), dds_error(c.want));
    EXPECT_EQ(decode_dds_to_png(c.file), std::nullopt);
  }
}

TEST(Dds, PngDecodesToTheSamePixels) {
  // Neither side is a multiple of four, so the 10 × 6 blocks are cropped at the right and bottom
  // edges.
  std::string file = t::dds_file({37, 21, "DXT5", 0, 0, {}, false, t::bc3_gradient_blocks(37, 21)});
  auto img = decode_dds(file);
  ASSERT_TRUE(img);
  auto png = decode_dds_to_png(file);
  ASSERT_TRUE(png);

  EXPECT_EQ(t::rgba_of_png(*png), img->pixels);
  // Width and height come after the 8-byte signature and the length and type of the first chunk,
  // so at offset 16. The explicit length keeps the zero bytes in the expected string.
  EXPECT_EQ(png->substr(16, 8), std::string("\0\0\0\x25\0\0\0\x15", 8));  // 37 × 21

  // RGBA, 8 bits, not interlaced, and only the critical chunks.
  EXPECT_EQ(png->substr(24, 5), std::string("\x08\x06\x00\x00\x00", 5));
  std::vector<std::string> chunks;
  for (std::size_t pos = 8; pos + 8 <= png->size();) {
    std::uint32_t len = 0;
    // Chunk lengths are big-endian. The cast stops a byte of 0x80 or more from being sign-extended
    // into the upper bits.
    for (int i = 0; i < 4; ++i) len = len << 8 | static_cast<std::uint8_t>((*png)[pos + i]);
    chunks.push_back(png->substr(pos + 4, 4));
    // Besides its data a chunk has 4 bytes of length, 4 of type and 4 of checksum.
    pos += 12 + len;
  }
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks.back(), "IEND");
  for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT");
}
