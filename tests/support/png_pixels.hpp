// PNG files read back for tests.
#pragma once

#include <string>

namespace vnk::test {

// The image's pixels as 8-bit RGBA rows, or "not a PNG".
std::string rgba_of_png(const std::string& png);

}  // namespace vnk::test
