// How the search for the code pattern walks a buffer: one position at a time, or many at
// once with the processor's vector instructions. The scan takes the widest that this build
// and processor run; the narrower ones give the same sites and stay callable for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vnk::live {

enum class SiteSweep {
  bytewise,
  sse2,  // 64 positions a step in four 16-byte vectors
  avx2,  // 64 positions a step in two 32-byte vectors
};

// Whether this build and the processor it runs on can sweep so.
bool sweep_available(SiteSweep sweep);
// The widest available sweep, asked of the processor once.
SiteSweep widest_sweep();

// find_service_ref_sites through the given sweep, which must be available.
std::vector<std::uint64_t> find_service_ref_sites(std::span<const std::uint8_t> bytes, std::uint64_t address,
                                                  std::size_t start_limit, SiteSweep sweep);

}  // namespace vnk::live
