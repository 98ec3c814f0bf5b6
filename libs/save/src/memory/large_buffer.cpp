#include "memory/large_buffer.hpp"

#include <new>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>
#define VNK_LARGE_PAGES 1
#endif

namespace vnk::save {

#ifdef VNK_LARGE_PAGES

namespace {

// Mappings let go are kept for the next large buffers, up to kKeptBytes in all, so that a
// command fills pages already in memory rather than fresh ones that the system must zero on
// every call. A kept mapping serves any buffer no larger than it; the mappings lent out that
// way are remembered with their own size.
constexpr std::size_t kKeptBytes = std::size_t{96} << 20;

struct Mapping {
  void* p = nullptr;
  std::size_t size = 0;
};

struct KeptMappings {
  std::mutex lock;
  std::vector<Mapping> idle;  // oldest first
  std::vector<Mapping> lent;
  std::size_t idle_bytes = 0;
};

KeptMappings& kept() {
  static KeptMappings* k = new KeptMappings;  // never destroyed: buffers may go after exit begins
  return *k;
}

void* map_fresh(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, size, MADV_HUGEPAGE);
  return p;
}

}  // namespace

void* allocate_large(std::size_t size) {
  KeptMappings& k = kept();
  {
    const std::lock_guard hold(k.lock);
    // The smallest idle mapping that holds the buffer.
    auto best = k.idle.end();
    for (auto it = k.idle.begin(); it != k.idle.end(); ++it) {
      if (it->size >= size && (best == k.idle.end() || it->size < best->size)) best = it;
    }
    if (best != k.idle.end()) {
      const Mapping m = *best;
      k.idle.erase(best);
      k.idle_bytes -= m.size;
      if (m.size != size) k.lent.push_back(m);
      return m.p;
    }
  }
  return map_fresh(size);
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

void free_large(void* p, std::size_t size) noexcept {
  KeptMappings& k = kept();
  Mapping m{p, size};
  std::vector<Mapping> unmap;
  {
    const std::lock_guard hold(k.lock);
    const auto lent = std::find_if(k.lent.begin(), k.lent.end(), [&](const Mapping& l) { return l.p == p; });
    if (lent != k.lent.end()) {
      m = *lent;
      k.lent.erase(lent);
    }
    if (m.size > kKeptBytes) {
      unmap.push_back(m);
    } else {
      while (k.idle_bytes + m.size > kKeptBytes) {
        unmap.push_back(k.idle.front());
        k.idle_bytes -= k.idle.front().size;
        k.idle.erase(k.idle.begin());
      }
      try {
        k.idle.push_back(m);
        k.idle_bytes += m.size;
      } catch (...) {
        unmap.push_back(m);
      }
    }
  }
  for (const Mapping& u : unmap) ::munmap(u.p, u.size);
}

#else

// Elsewhere, and under the address sanitizer (which checks what the allocator gives), from
// the allocator.
void* allocate_large(std::size_t size) { return ::operator new(size); }

bool release_large_tail(void*, std::size_t, std::size_t) noexcept { return false; }

void free_large(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace vnk::save
