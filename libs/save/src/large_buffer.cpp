#include "large_buffer.hpp"

#include <new>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#define VNK_LARGE_PAGES 1
#endif

namespace vnk::save {

#ifdef VNK_LARGE_PAGES

void* allocate_large(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, size, MADV_HUGEPAGE);
  return p;
}

bool release_large_tail(void* p, std::size_t size, std::size_t keep) noexcept {
  // The pages are asked for as large pages of 2 MiB; one released in part would stay whole
  // in memory until the system splits it.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t from = (begin + keep + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (begin + size) & ~(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)) - 1);
  if (from < end) ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
  return true;
}

void free_large(void* p, std::size_t size) noexcept { ::munmap(p, size); }

#else

// Elsewhere, and under the address sanitizer (which checks what the allocator gives), from
// the allocator.
void* allocate_large(std::size_t size) { return ::operator new(size); }

bool release_large_tail(void*, std::size_t, std::size_t) noexcept { return false; }

void free_large(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace vnk::save
