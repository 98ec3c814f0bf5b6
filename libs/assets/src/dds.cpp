/*
 * Turns the first image of a DDS texture into RGBA bytes and, on request, into a PNG. read_layout
 * checks the header, writes the sides into the caller's image and gives the pixel format, the
 * masks and the data offset. decode_dds then cuts the header off and hands the rest to
 * decode_masked or decode_compressed. Both compare the data size with what the sides need before
 * they allocate, so their loops can index without further checks. Data after the first image is
 * ignored.
 */
#include <algorithm>
#include <bit>

#include "bytes.hpp"
#include "dds.hpp"
#include "texts.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {

AssetError dds_error(std::string message) { return AssetError::dds(std::move(message)); }

namespace {

using namespace bytes;

enum class Format { Bc1, Bc2, Bc3, Bc4, Bc5, Masked };

struct Masks {
  std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

// The defaults describe a plain file whose pixels follow the 4-byte signature and the 124-byte
// header, hence offset 128.
struct Layout {
  Format format = Format::Masked;
  unsigned bytes_per_pixel = 4;  // masked formats
  Masks masks;
  std::uint64_t data_offset = 128;
};

// Masks apply to a pixel read as a little-endian number, so the lowest byte of the mask is the
// first byte in the file: here the order is red, green, blue, alpha.
constexpr Masks kRgbaMasks{0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
constexpr Masks kBgraMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
// Without an alpha mask, channel() makes these pixels opaque.
constexpr Masks kBgrxMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0};

// A Layout holds nothing beyond format, pixel size, masks and offset, so all codes of one case are
// decoded alike.
std::optional<Layout> dxgi_layout(std::uint32_t dxgi) {
  switch (dxgi) {
    case 70: case 71: case 72: return Layout{Format::Bc1};
    case 73: case 74: case 75: return Layout{Format::Bc2};
    case 76: case 77: case 78: return Layout{Format::Bc3};
    case 79: case 80: case 81: return Layout{Format::Bc4};
    case 82: case 83: case 84: return Layout{Format::Bc5};
    case 27: case 28: case 29: return Layout{Format::Masked, 4, kRgbaMasks};
    case 87: case 90: case 91: return Layout{Format::Masked, 4, kBgraMasks};
    case 88: case 92: case 93: return Layout{Format::Masked, 4, kBgrxMasks};
    default: return std::nullopt;
  }
}

AssetResult<Layout> fourcc_layout(std::string_view d) {
  // read_layout has made sure of 88 bytes before it calls this, so the four bytes are there.
  std::string_view cc = d.substr(84, 4);
  if (cc == "DXT1") return Layout{Format::Bc1};
  if (cc == "DXT2" || cc == "DXT3") return Layout{Format::Bc2};
  if (cc == "DXT4" || cc == "DXT5") return Layout{Format::Bc3};
  if (cc == "ATI1" || cc == "BC4U") return Layout{Format::Bc4};
  if (cc == "ATI2" || cc == "BC5U") return Layout{Format::Bc5};
  if (cc == "DX10") {
    // A file that ends before this field yields 0, which dxgi_layout does not know, so it fails as
    // unsupported.
    std::uint32_t dxgi = core::ByteReader(d).u32(128).value_or(0);
    auto l = dxgi_layout(dxgi);
    if (!l) return std::unexpected(dds_error(texts::dxgi_unsupported(dxgi)));
    // The extended header takes 20 more bytes, 128 + 20 = 148. read_layout compares the file size
    // with this offset afterwards.
    l->data_offset = 148;
    return *l;
  }
  return std::unexpected(dds_error(texts::fourcc_unsupported(core::utf8_lossy(cc))));
}

// The sides are set as soon as they are read, so they may hold refused values when an error is
// given. They are also judged before the full header length: a 40-byte file with a zero width
// reports the size, not the short header.
AssetResult<Layout> read_layout(std::string_view d, std::uint32_t& width, std::uint32_t& height) {
  if (d.size() < 4 || !d.starts_with("DDS ")) return std::unexpected(dds_error(texts::kDdsSignatureMissing));
  if (d.size() < 20) return std::unexpected(dds_error(texts::kDdsHeaderShort));
  height = core::ByteReader(d).u32_at(12);
  width = core::ByteReader(d).u32_at(16);
  // With both sides at most 8192, the RGBA output stays within 8192 * 8192 * 4 bytes, or 256 MiB,
  // and the size products below cannot overflow 64 bits.
  if (width < 1 || width > kMaxDdsSide || height < 1 || height > kMaxDdsSide)
    return std::unexpected(dds_error(texts::odd_image_size(width, height)));
  if (d.size() < 88) return std::unexpected(dds_error(texts::kDdsHeaderShort));
  std::uint32_t flags = core::ByteReader(d).u32_at(80);
  Layout layout;
  // This flag says that a four-character code names the format; without it the bit count and the
  // masks do.
  if (flags & 0x4) {
    auto l = fourcc_layout(d);
    if (!l) return l;
    layout = *l;
  } else {
    std::uint32_t bits = core::ByteReader(d).u32(88).value_or(0);
    auto mask = [&](std::uint64_t at) { return core::ByteReader(d).u32(at).value_or(0); };
    // The alpha mask counts only when its flag is set; otherwise it becomes 0 and the image is
    // opaque.
    layout.masks = Masks{mask(92), mask(96), mask(100), (flags & 0x1) ? core::ByteReader(d).u32(104).value_or(0) : 0u};
    // Only 3 or 4 bytes per pixel remain after this, so a pixel always fits the 32-bit number the
    // masks work on.
    if (bits != 24 && bits != 32)
      return std::unexpected(dds_error(texts::uncompressed_bits_unsupported(bits)));
    layout.bytes_per_pixel = bits / 8;
  }
  // This also rejects headers of 88 to 127 bytes, whose missing fields were read as 0 above, and
  // keeps substr in decode_dds within range.
  if (d.size() < layout.data_offset) return std::unexpected(dds_error(texts::kImageDataMissing));
  return layout;
}

struct Channel {
  std::uint32_t mask;
  unsigned shift, bits;
  std::uint8_t absent;
  // Brings a masked channel to 8 bits. Narrow ones are scaled so that full stays full: with 5
  // bits, 31 gives 255 and 16 gives 131. Wider ones keep their top 8 bits: with 10 bits, 1023 >> 2
  // is 255.
  std::uint8_t operator()(std::uint32_t v) const {
    if (mask == 0) return absent;
    std::uint32_t x = (v & mask) >> shift;
    if (bits < 8) return static_cast<std::uint8_t>(x * 255u / ((1u << bits) - 1));
    return static_cast<std::uint8_t>(x >> (bits - 8));
  }
};

// Shift and width come from the mask: 0x00FF0000 gives 16 and 8, so pixel 0x00AB1234 yields 0xAB.
Channel channel(std::uint32_t mask, std::uint8_t absent) {
  return Channel{mask, mask ? static_cast<unsigned>(std::countr_zero(mask)) : 0u,
                 static_cast<unsigned>(std::popcount(mask)), absent};
}

AssetResult<void> decode_masked(std::string_view data, const Layout& l, RgbaImage& img) {
  const std::uint64_t b = l.bytes_per_pixel, count = std::uint64_t{img.width} * img.height;
  if (data.size() < count * b) return std::unexpected(dds_error(texts::kImageDataShort));
  img.pixels.assign(count * 4, '\0');
  // A missing colour channel reads as 0, a missing alpha as 255.
  const Channel ch[4] = {channel(l.masks.r, 0), channel(l.masks.g, 0), channel(l.masks.b, 0), channel(l.masks.a, 255)};
  auto* out = reinterpret_cast<std::uint8_t*>(img.pixels.data());
  for (std::uint64_t i = 0; i < count; ++i) {
    auto v = static_cast<std::uint32_t>(core::ByteReader(data).le_at(i * b, static_cast<unsigned>(b)));
    for (unsigned k = 0; k < 4; ++k) out[4 * i + k] = ch[k](v);
  }
  return {};
}

// The 16 pixels of one block of a block-compressed format.
std::array<Rgba, 16> decode_block(Format f, const std::uint8_t* p) {
  std::array<Rgba, 16> px;
  switch (f) {
    case Format::Bc1: return decode_bc1_colour_block(p, true);
    case Format::Bc2:
      px = decode_bc1_colour_block(p + 8, false);
      // Alpha is 4 bits per pixel, low half of each byte first: pixel 5 takes the high half of
      // p[2]. The factor 17 spreads 0 to 15 over 0 to 255.
      for (unsigned i = 0; i < 16; ++i) px[i][3] = static_cast<std::uint8_t>(((p[i / 2] >> (4 * (i & 1))) & 0xF) * 17);
      return px;
    case Format::Bc3: {
      // The alpha block comes first, so the colours start at byte 8.
      px = decode_bc1_colour_block(p + 8, false);
      auto a = decode_bc4_block(p);
      for (unsigned i = 0; i < 16; ++i) px[i][3] = a[i];
      return px;
    }
    case Format::Bc4: {
      auto v = decode_bc4_block(p);
      // The single channel is repeated as grey.
      for (unsigned i = 0; i < 16; ++i) px[i] = {v[i], v[i], v[i], 255};
      return px;
    }
    // Only Bc5 gets here, since decode_dds sends Masked elsewhere. Its two blocks are red and
    // green; blue stays 0.
    default: {
      auto r = decode_bc4_block(p), g = decode_bc4_block(p + 8);
      for (unsigned i = 0; i < 16; ++i) px[i] = {r[i], g[i], 0, 255};
      return px;
    }
  }
}

AssetResult<void> decode_compressed(std::string_view data, Format f, RgbaImage& img) {
  const std::uint64_t block_bytes = (f == Format::Bc1 || f == Format::Bc4) ? 8 : 16;
  // Partly covered blocks are stored whole, so the counts round up: 5 by 5 pixels take 2 by 2
  // blocks, or 32 bytes in Bc1.
  const std::uint64_t across = (img.width + 3) / 4, down = (img.height + 3) / 4;
  if (data.size() < across * down * block_bytes) return std::unexpected(dds_error(texts::kCompressedImageDataShort));
  img.pixels.assign(std::uint64_t{img.width} * img.height * 4, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(img.pixels.data());
  const auto* in = reinterpret_cast<const std::uint8_t*>(data.data());
  for (std::uint64_t by = 0; by < down; ++by) {
    for (std::uint64_t bx = 0; bx < across; ++bx) {
      auto px = decode_block(f, in + (by * across + bx) * block_bytes);
      for (unsigned row = 0; row < 4; ++row) {
        std::uint64_t y = 4 * by + row;
        // Rows and columns of an edge block that lie outside the image are dropped; without these
        // tests the copy would run into the next row or past the buffer.
        if (y >= img.height) break;
        for (unsigned col = 0; col < 4; ++col) {
          std::uint64_t x = 4 * bx + col;
          if (x >= img.width) break;
          std::copy_n(px[4 * row + col].data(), 4, out + 4 * (y * img.width + x));
        }
      }
    }
  }
  return {};
}

}  // namespace

AssetResult<RgbaImage> decode_dds(std::string_view dds) {
  RgbaImage img;
  auto layout = read_layout(dds, img.width, img.height);
  if (!layout) return std::unexpected(layout.error());
  std::string_view data = dds.substr(layout->data_offset);
  auto r = layout->format == Format::Masked ? decode_masked(data, *layout, img)
                                            : decode_compressed(data, layout->format, img);
  if (!r) return std::unexpected(r.error());
  return img;
}

AssetResult<std::string> dds_to_png(std::string_view dds) {
  auto img = decode_dds(dds);
  if (!img) return std::unexpected(img.error());
  return encode_png(*img);
}

std::optional<std::string> decode_dds_to_png(std::string_view dds) {
  auto png = dds_to_png(dds);
  if (!png) return std::nullopt;
  return std::move(*png);
}

}  // namespace vnk::assets
