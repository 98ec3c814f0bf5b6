// Memory of large byte buffers, taken straight from the system. On Linux the pages are asked
// for as large pages, so that filling a fresh buffer (a career's payload of tens of MiB, or a
// frame decoding up to its ceiling) costs a fault per 2 MiB rather than per 4 KiB, and up to
// 96 MiB of the memory let go is kept for the next buffers (the next command's payload lands in
// pages already in memory); the rest goes back to the system.
#pragma once

#include <cstddef>

namespace vnk::save {

// Buffers of more than this many bytes are large.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{4} << 20;

// `size` bytes, uninitialised; throws std::bad_alloc when the
// system refuses.
void* allocate_large(std::size_t size);
// Hands the pages of what allocate_large(size) gave at `p` back to the system from byte
// `keep` on (to the end of a large page, so that none is split), where the system allows;
// the bytes there read as zeros afterwards. False where it does not: nothing changed.
bool release_large_tail(void* p, std::size_t size, std::size_t keep) noexcept;
// Hands back what allocate_large(size) gave (kept for the next buffers within the bound).
void free_large(void* p, std::size_t size) noexcept;

}  // namespace vnk::save
