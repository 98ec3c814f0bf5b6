// PNG encoding with libpng. libpng reports errors by longjmp, so everything that lives across
// the setjmp is trivially destructible and owned by the caller.
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "dds.hpp"
#include "texts.hpp"

namespace vnk::assets {
namespace {

// libpng hands this back both as the write target and as the error target. The message has a fixed
// array, so storing it needs no allocation.
struct Sink {
  std::string* out;
  char error[256];
};

void on_write(png_structp png, png_bytep data, png_size_t n) {
  static_cast<Sink*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(data), n);
}
// Nothing to do, as on_write has already put the bytes into the string.
void on_flush(png_structp) {}
void on_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  // Copies at most 255 bytes; encode_png zeroes the array, so the last byte stays as terminator.
  std::strncpy(sink->error, message ? message : texts::kPngNoMessage, sizeof sink->error - 1);
  // libpng does not allow an error handler to return. During writing, the jump lands at the setjmp
  // in write_png.
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// True on success; on failure `sink.error` holds libpng's message.
bool write_png(png_structp png, png_infop info, Sink& sink, const RgbaImage& img, png_bytepp rows) {
  // Gives 0 when first passed and a nonzero value when on_error jumps back here.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &sink, on_write, on_flush);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_AVG | PNG_FILTER_PAETH);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

AssetResult<std::string> encode_png(const RgbaImage& img) {
  // The product starts as size_t, so it is not limited to the 32 bits of the sides. PNG has no
  // images with an empty side.
  if (img.pixels.size() != std::size_t{img.width} * img.height * 4 || img.width == 0 || img.height == 0)
    return std::unexpected(AssetError::png(texts::kPngSizeMismatch));
  std::string out;
  // Only a starting guess; the string grows when the result is larger.
  out.reserve(img.pixels.size() / 2 + 1024);
  Sink sink{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
  if (!png) return std::unexpected(AssetError::png(texts::kPngWriteStructFailed));
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(img.height);
  // libpng's row type is not const, but writing only reads the pixels.
  auto* base = reinterpret_cast<png_bytep>(const_cast<char*>(img.pixels.data()));
  for (std::uint32_t y = 0; y < img.height; ++y) rows[y] = base + std::size_t{y} * img.width * 4;
  bool ok = info && write_png(png, info, sink, img, rows.data());
  // Runs after success and failure alike, before either return. The message lives in `sink`, so it
  // outlasts the libpng structures.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // Without an info structure write_png never ran and `sink.error` was not filled by it, hence the
  // separate text.
  if (!ok) return std::unexpected(AssetError::png(info ? sink.error : texts::kPngInfoStructFailed));
  return out;
}

}  // namespace vnk::assets
