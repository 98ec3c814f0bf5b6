/*
 * Searches the game module for a pair of instructions and counts the addresses the first one loads
 * from; the most frequent is the result. The module is read window by window into one buffer, and
 * for_each_site finds the pattern in each. A sweep rules out most positions by two bytes, in
 * blocks of 64, and a byte loop covers the rest. Windows overlap by 11 bytes, but a pattern counts
 * only in the window where it begins, so one that crosses a border is counted once.
 */
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "address.hpp"
#include "vnk/core/bytes.hpp"
#include "site_sweep.hpp"
#include "vnk/live/memory.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#define VNK_SCAN_X86 1
#endif

namespace vnk::live {
namespace {

constexpr std::uint8_t kLoadRcx[3] = {0x48, 0x8B, 0x0D};
// The last four bytes are kCompetitionServiceId, lowest byte first; the two must be changed
// together.
constexpr std::uint8_t kLoadEdx[5] = {0xBA, 0x9A, 0x3B, 0x61, 0x0A};
constexpr std::size_t kPatternSize = 12;
static_assert(kPatternSize - 1 == kPatternOverlap);

bool pattern_at(const std::uint8_t* b) {
  // Bytes 3 to 6 hold the displacement, which differs from site to site, so they are not compared.
  return std::equal(kLoadEdx, kLoadEdx + 5, b + 7) && std::equal(kLoadRcx, kLoadRcx + 3, b);
}

// Each sweep calls `check(p)`, in ascending order, for every position p below `end` (a
// multiple of 64 from 0) whose bytes p + 7 and p + 11 are the first and last of the trailing
// instruction, and returns where it stopped. Those two bytes together are rare in any code.
#if defined(VNK_SCAN_X86)
template <typename Check>
__attribute__((target("avx2"))) std::size_t sweep_avx2(const std::uint8_t* b, std::size_t end, Check& check) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(kLoadEdx[0]));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(kLoadEdx[4]));
  std::size_t p = 0;
  // The last load reads up to b + p + 74, so the buffer must reach 11 bytes past `end`;
  // for_each_site computes `end` to allow for this.
  for (; p + 64 <= end; p += 64) {
    // A lambda would not take this function's target: the two halves are written out.
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p + 7));
    const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p + 11));
    // The second half covers positions p + 32 to p + 63, hence 32 + 7 and 32 + 11.
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p + 39));
    const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p + 43));
    const __m256i m0 = _mm256_and_si256(_mm256_cmpeq_epi8(x0, first), _mm256_cmpeq_epi8(y0, last));
    const __m256i m1 = _mm256_and_si256(_mm256_cmpeq_epi8(x1, first), _mm256_cmpeq_epi8(y1, last));
    const __m256i any = _mm256_or_si256(m0, m1);
    if (_mm256_testz_si256(any, any)) continue;
    // Each mask goes through an unsigned 32-bit type first. As a signed int, a set bit 31 would
    // spread over the upper half and report false candidates.
    const std::uint64_t bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(m0)) |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m1))) << 32;
    // m & (m - 1) clears the lowest set bit, so positions come out in ascending order: bits 2 and
    // 4 give p + 2, then p + 4.
    for (std::uint64_t m = bits; m != 0; m &= m - 1) check(p + static_cast<std::size_t>(__builtin_ctzll(m)));
  }
  return p;
}

template <typename Check>
std::size_t sweep_sse2(const std::uint8_t* b, std::size_t end, Check& check) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(kLoadEdx[0]));
  const __m128i last = _mm_set1_epi8(static_cast<char>(kLoadEdx[4]));
  // The same test for 16 positions; four of them make up a block of 64 and reach as far into the
  // buffer as the AVX2 loads.
  const auto candidates = [&](std::size_t at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 7));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 11));
    return _mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, last));
  };
  std::size_t p = 0;
  for (; p + 64 <= end; p += 64) {
    const __m128i m0 = candidates(p), m1 = candidates(p + 16), m2 = candidates(p + 32), m3 = candidates(p + 48);
    const __m128i any = _mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3));
    if (_mm_movemask_epi8(any) == 0) continue;
    const __m128i parts[4] = {m0, m1, m2, m3};
    for (std::size_t k = 0; k < 4; ++k) {
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(parts[k])); mask != 0; mask &= mask - 1) {
        check(p + 16 * k + static_cast<std::size_t>(__builtin_ctz(mask)));
      }
    }
  }
  return p;
}
#endif

// Calls `hit(target)` for every pattern that begins at a position p < min(n - 11, limit),
// in position order.
template <typename Hit>
void for_each_site(std::span<const std::uint8_t> bytes, std::uint64_t address, std::size_t limit, SiteSweep sweep,
                   Hit&& hit) {
  // Without this test the unsigned subtraction below would wrap for a short buffer. With exactly
  // 12 bytes, position 0 is the only one tried.
  if (bytes.size() < kPatternSize) return;
  const std::size_t end = std::min(bytes.size() - (kPatternSize - 1), limit);
  const std::uint8_t* b = bytes.data();
  const auto check = [&](std::size_t p) {
    if (!pattern_at(b + p)) return;
    // The displacement is signed and counts from the end of the 7-byte load. With address 0x1000,
    // p = 0x10 and a displacement of -0x17, the target is 0x1017 - 0x17 = 0x1000.
    const auto disp = static_cast<std::int32_t>(core::ByteReader(bytes).u32_at(p + 3));
    const auto after = add_address(address, p + 7);
    if (!after) return;
    if (const auto target = add_signed(*after, disp)) hit(*target);
  };
  std::size_t p = 0;
#if defined(VNK_SCAN_X86)
  // The sweep must be one that sweep_available accepts, because nothing here asks the processor
  // again.
  if (sweep == SiteSweep::avx2) p = sweep_avx2(b, end, check);
  if (sweep == SiteSweep::sse2) p = sweep_sse2(b, end, check);
#endif
  // Takes the positions left after the last whole block of 64, or all of them when no vector sweep
  // ran.
  for (; p < end; ++p) {
    if (b[p + 7] == kLoadEdx[0] && b[p + 11] == kLoadEdx[4]) check(p);
  }
}

}  // namespace

bool sweep_available(SiteSweep sweep) {
  switch (sweep) {
    case SiteSweep::bytewise:
      return true;
#if defined(VNK_SCAN_X86)
    case SiteSweep::sse2:
      return true;  // every x86-64 processor has it
    case SiteSweep::avx2:
      return __builtin_cpu_supports("avx2") != 0;
#endif
    default:
      return false;
  }
}

SiteSweep widest_sweep() {
  // Worked out once, at the first call; the widest is tried first.
  static const SiteSweep widest = [] {
    for (SiteSweep s : {SiteSweep::avx2, SiteSweep::sse2}) {
      if (sweep_available(s)) return s;
    }
    return SiteSweep::bytewise;
  }();
  return widest;
}

std::vector<std::uint64_t> find_service_ref_sites(std::span<const std::uint8_t> bytes, std::uint64_t address,
                                                  std::size_t start_limit, SiteSweep sweep) {
  std::vector<std::uint64_t> out;
  for_each_site(bytes, address, start_limit, sweep, [&](std::uint64_t t) { out.push_back(t); });
  return out;
}

std::vector<std::uint64_t> find_service_ref_sites(std::span<const std::uint8_t> bytes, std::uint64_t address,
                                                  std::size_t start_limit) {
  return find_service_ref_sites(bytes, address, start_limit, widest_sweep());
}

std::optional<std::uint64_t> find_most_referenced_global(const platform::ProcessReader& p, std::uint64_t base,
                                                         std::uint64_t size, const std::function<bool()>& go_on) {
  // Once this sum is known not to wrap, the sums of base and offsets inside the module below need
  // no check.
  const auto module_end = add_address(base, size);
  if (!module_end) return std::nullopt;
  // One buffer for the whole scan, no larger than the module needs.
  const std::size_t capacity = static_cast<std::size_t>(std::min(size, kScanWindow + kPatternOverlap));
  // Plain new leaves the buffer uncleared; only bytes that a successful read has filled are
  // searched.
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity]);
  std::unordered_map<std::uint64_t, std::uint64_t> counts;
  bool flooded = false;
  const SiteSweep sweep = widest_sweep();
  const auto count = [&](std::uint64_t t) {
    // Targets outside the module are dropped before they can take up one of the counted places.
    if (t < base || t >= *module_end || flooded) return;
    if (const auto it = counts.find(t); it != counts.end()) {
      ++it->second;
    } else if (counts.size() < kMaxScanTargets) {
      counts.emplace(t, 1);
    } else {
      // Reached by distinct address number 262,145; addresses already counted can still rise until
      // then.
      flooded = true;
    }
  };
  const auto may_read = [&] { return !flooded && (!go_on || go_on()); };
  // A read of a process that has exited fails, and so would every read after it: the scan
  // ends at the first failed read once the process has gone.
  for (std::uint64_t o = 0; o < size; o += kScanWindow) {
    if (!may_read()) return std::nullopt;
    const std::uint64_t remaining = size - o;
    const std::uint64_t window = std::min(remaining, kScanWindow);
    // The length may run past the window, but not past the module. A module of 40 MiB gives
    // windows of 16, 16 and 8 MiB, and only the first two are read with 11 extra bytes.
    const std::uint64_t length = std::min(remaining, kScanWindow + kPatternOverlap);
    if (read_into(p, base + o, std::span(buffer.get(), length))) {
      for_each_site(std::span(buffer.get(), length), base + o, window, sweep, count);
      continue;
    }
    if (!p.still_running()) return std::nullopt;
    // Reads are all or nothing, so one unreadable spot fails the whole window. Reading it again in
    // chunks loses only the chunks that hold such a spot.
    for (std::uint64_t s = 0; s < window; s += kScanChunk) {
      if (!may_read()) return std::nullopt;
      const std::uint64_t chunk_window = std::min(window - s, kScanChunk);
      // Measured from the end of the module, not of the window, so the window's last chunk gets
      // its overlap too.
      const std::uint64_t chunk_length = std::min(remaining - s, kScanChunk + kPatternOverlap);
      if (read_into(p, base + o + s, std::span(buffer.get(), chunk_length))) {
        for_each_site(std::span(buffer.get(), chunk_length), base + o + s, chunk_window, sweep, count);
      } else if (!p.still_running()) {
        return std::nullopt;
      }
    }
  }
  // Catches a flood in the last window and an exit after the last read, which no later pass of the
  // loop would notice.
  if (flooded || !p.still_running()) return std::nullopt;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> best;  // count, address
  // The map has no fixed order, so the tie rule makes the result repeatable: with five hits each
  // on 0x2000 and 0x3000, 0x2000 wins.
  for (const auto& [target, n] : counts) {
    if (!best || n > best->first || (n == best->first && target < best->second)) best = {n, target};
  }
  if (!best) return std::nullopt;
  return best->second;
}

}  // namespace vnk::live
