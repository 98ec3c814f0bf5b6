// Large byte buffers kept from one read to the next. A career save's payload and its files
// take tens of MiB; memory taken fresh from the system for every read costs more time than
// decoding into memory already touched, so the buffers of the last reads are kept (a fresh
// large one comes in large pages: large_buffer.hpp).
#pragma once

#include <cstddef>

#include "bytes.hpp"

namespace vnk::save {

// At most this many bytes are kept, in at most kKeptBufferCount buffers.
inline constexpr std::size_t kKeptBufferLimit = 64u * 1024 * 1024;
inline constexpr std::size_t kKeptBufferCount = 3;

// A buffer of `size` bytes whose contents are undefined: a kept one when one is large
// enough, else a new one.
Bytes take_buffer(std::size_t size);
// Hands a buffer back to be kept; the smallest ones are let go beyond the limits.
void keep_buffer(Bytes buffer);
// The bytes held by the kept buffers.
std::size_t kept_buffer_bytes();

}  // namespace vnk::save
