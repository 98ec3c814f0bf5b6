// Byte buffers kept from one read to the next: the pieces a file is read in. Larger buffers (a
// career save's payload of tens of MiB, a squad file's biggest table) go back to the system
// when they are let go, so that a command holds them only while it reads; a fresh large one
// comes in large pages (large_buffer.hpp), which keeps filling it cheap.
#pragma once

#include <cstddef>

#include "t3db/bytes.hpp"

namespace vnk::save {

// At most this many bytes are kept, in at most kKeptBufferCount buffers.
inline constexpr std::size_t kKeptBufferLimit = 2u * 1024 * 1024;
inline constexpr std::size_t kKeptBufferCount = 3;

// A buffer of `size` bytes whose contents are undefined: a kept one when one is large
// enough, else a new one.
Bytes take_buffer(std::size_t size);
// Hands a buffer back to be kept; the smallest ones are let go beyond the limits.
void keep_buffer(Bytes buffer);
// Shortens `buffer` to its first `size` bytes and lets the memory past them go: a large
// buffer hands its pages back to the system where it can, any other moves to a buffer of its
// own (then its data() changes).
void shrink_buffer(Bytes& buffer, std::size_t size);
// The bytes held by the kept buffers.
std::size_t kept_buffer_bytes();

}  // namespace vnk::save
