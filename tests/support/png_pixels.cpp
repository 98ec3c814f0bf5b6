/*
 * Decodes a PNG held in memory through libpng's simplified API: the header is read first, then
 * pixels into a buffer sized from it.
 */
#include "support/png_pixels.hpp"

#include <png.h>

namespace vnk::test {

std::string rgba_of_png(const std::string& png) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return "not a PNG";
  img.format = PNG_FORMAT_RGBA;
  std::string pixels(PNG_IMAGE_SIZE(img), '\0');
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) return "not a PNG";
  return pixels;
}

}  // namespace vnk::test
