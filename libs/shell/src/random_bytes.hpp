// Bytes from the system's cryptographic random source.
#pragma once

#include <cstddef>

namespace vnk::shell {

// Fills `size` bytes; false when the source failed.
bool fill_random(unsigned char* out, std::size_t size);

}  // namespace vnk::shell
