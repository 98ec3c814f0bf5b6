#include "large_buffer.hpp"

#include <new>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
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

void free_large(void* p, std::size_t size) noexcept { ::munmap(p, size); }

#else

// Elsewhere, and under the address sanitizer (which checks what the allocator gives), from
// the allocator.
void* allocate_large(std::size_t size) { return ::operator new(size); }

void free_large(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace vnk::save
