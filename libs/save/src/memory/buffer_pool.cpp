/*
 * Recycles byte buffers through one process-wide list guarded by a mutex: a returned buffer waits
 * there until a request that fits takes it out. The list stays sorted by capacity, so the first
 * fit is also the tightest, and going over the count or byte limit drops the smallest buffers
 * first.
 */
#include "memory/buffer_pool.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace vnk::save {

namespace {

struct Pool {
  std::mutex lock;
  std::vector<Bytes> kept;  // by capacity, smallest first
};

Pool& pool() {
  static Pool p;
  return p;
}

std::size_t total_capacity(const std::vector<Bytes>& kept) {
  std::size_t n = 0;
  for (const Bytes& b : kept) n += b.capacity();
  return n;
}

}  // namespace

Bytes take_buffer(std::size_t size) {
  Bytes out;
  {
    Pool& p = pool();
    const std::lock_guard hold(p.lock);
    const auto fit = std::find_if(p.kept.begin(), p.kept.end(), [&](const Bytes& b) { return b.capacity() >= size; });
    if (fit != p.kept.end()) {
      out = std::move(*fit);
      p.kept.erase(fit);
    }
  }
  // Done after the lock is released, since with no fit this allocates the whole size.
  out.resize(size);
  return out;
}

void keep_buffer(Bytes buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() > kKeptBufferLimit) return;
  Pool& p = pool();
  const std::lock_guard hold(p.lock);
  const auto at = std::upper_bound(p.kept.begin(), p.kept.end(), buffer.capacity(),
                                   [](std::size_t c, const Bytes& b) { return c < b.capacity(); });
  p.kept.insert(at, std::move(buffer));
  while (p.kept.size() > kKeptBufferCount || total_capacity(p.kept) > kKeptBufferLimit) p.kept.erase(p.kept.begin());
}

void shrink_buffer(Bytes& buffer, std::size_t size) {
  if (size >= buffer.size()) return;
  if (buffer.capacity() > kLargeBufferBytes && release_large_tail(buffer.data(), buffer.capacity(), size)) {
    buffer.resize(size);
    return;
  }
  // The lock must not be held here: take_buffer and keep_buffer each take it, and std::mutex is
  // not recursive.
  Bytes smaller = take_buffer(size);
  if (size != 0) std::memcpy(smaller.data(), buffer.data(), size);
  keep_buffer(std::exchange(buffer, std::move(smaller)));
}

std::size_t kept_buffer_bytes() {
  Pool& p = pool();
  const std::lock_guard hold(p.lock);
  return total_capacity(p.kept);
}

}  // namespace vnk::save
