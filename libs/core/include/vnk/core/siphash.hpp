// SipHash-1-3: one compression round per 8-byte block, three finalisation rounds.
#pragma once

#include <cstdint>
#include <string_view>

namespace vnk::core {

// The 64-bit SipHash-1-3 of `bytes` under the 128-bit key (k0, k1), little-endian as the
// reference describes; with a zero key it equals the hash that fingerprints our caches.
std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

// Incremental form: feed pieces, then finish. Equal to siphash13 of the concatenation.
class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);
  void write(std::string_view bytes);
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // pending bytes, little-endian
  unsigned ntail_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace vnk::core
