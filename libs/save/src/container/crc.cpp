#include "vnk/save/crc.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VNK_CRC_CLMUL 1
#endif

namespace vnk::save {

namespace {

constexpr std::uint64_t kPoly = 0x104C11DB7u;  // with its x^32 term

// kTables[0] is the byte-at-a-time table; kTables[k][b] advances the CRC of byte b followed
// by k zero bytes, so sixteen bytes fold in with sixteen lookups (slicing by sixteen).
constexpr std::size_t kSlices = 16;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables make_tables() {
  Tables t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t crc = b << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    t[0][b] = crc;
  }
  for (std::size_t k = 1; k < kSlices; ++k) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      const std::uint32_t prev = t[k - 1][b];
      t[k][b] = (prev << 8) ^ t[0][prev >> 24];
    }
  }
  return t;
}

constexpr Tables kTables = make_tables();

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint32_t crc_tables(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  while (n >= kSlices) {
    const std::uint32_t a = crc ^ be32(p);
    const std::uint32_t b = be32(p + 4);
    const std::uint32_t c = be32(p + 8);
    const std::uint32_t d = be32(p + 12);
    crc = kTables[15][a >> 24] ^ kTables[14][(a >> 16) & 0xFF] ^ kTables[13][(a >> 8) & 0xFF] ^ kTables[12][a & 0xFF] ^
          kTables[11][b >> 24] ^ kTables[10][(b >> 16) & 0xFF] ^ kTables[9][(b >> 8) & 0xFF] ^ kTables[8][b & 0xFF] ^
          kTables[7][c >> 24] ^ kTables[6][(c >> 16) & 0xFF] ^ kTables[5][(c >> 8) & 0xFF] ^ kTables[4][c & 0xFF] ^
          kTables[3][d >> 24] ^ kTables[2][(d >> 16) & 0xFF] ^ kTables[1][(d >> 8) & 0xFF] ^ kTables[0][d & 0xFF];
    p += kSlices;
    n -= kSlices;
  }
  while (n-- > 0) crc = (crc << 8) ^ kTables[0][(crc >> 24) ^ *p++];
  return crc;
}

#ifdef VNK_CRC_CLMUL

// x^n mod P, the constants of the carry-less folding.
constexpr std::uint64_t x_pow_mod(unsigned n) {
  std::uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (std::uint64_t{1} << 32)) r ^= kPoly;
  }
  return r;
}

// 16 message bytes as a polynomial of degree < 128: the first byte's top bit is x^127.
__attribute__((target("pclmul,ssse3"))) __m128i load_block(const std::uint8_t* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// a * x^(distance) mod P, reduced to degree < 128 only: high half times x^(distance + 64),
// low half times x^(distance), both taken mod P. `k` holds both constants (high, low).
__attribute__((target("pclmul,ssse3"))) __m128i fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

// Folds the message 64 bytes at a time in four lanes, then the lanes into one block of 16
// bytes that stands for the whole message read so far (as if every earlier byte were zero);
// the table finishes that block and the tail. Needs at least 64 bytes.
__attribute__((target("pclmul,ssse3"))) std::uint32_t crc_clmul(std::uint32_t crc, const std::uint8_t* p,
                                                                   std::size_t n) {
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(x_pow_mod(512 + 64)), static_cast<long long>(x_pow_mod(512)));
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(x_pow_mod(128 + 64)), static_cast<long long>(x_pow_mod(128)));
  __m128i a0 = _mm_xor_si128(load_block(p), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
  __m128i a1 = load_block(p + 16);
  __m128i a2 = load_block(p + 32);
  __m128i a3 = load_block(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    a0 = _mm_xor_si128(fold(a0, k512), load_block(p));
    a1 = _mm_xor_si128(fold(a1, k512), load_block(p + 16));
    a2 = _mm_xor_si128(fold(a2, k512), load_block(p + 32));
    a3 = _mm_xor_si128(fold(a3, k512), load_block(p + 48));
    p += 64;
    n -= 64;
  }
  __m128i a = _mm_xor_si128(fold(a0, k128), a1);
  a = _mm_xor_si128(fold(a, k128), a2);
  a = _mm_xor_si128(fold(a, k128), a3);
  while (n >= 16) {
    a = _mm_xor_si128(fold(a, k128), load_block(p));
    p += 16;
    n -= 16;
  }
  alignas(16) std::uint8_t block[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_store_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(a, reverse));
  return crc_tables(crc_tables(0, block, sizeof block), p, n);
}

bool has_clmul() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return yes;
}

#endif

}  // namespace

std::uint32_t crc32_mpeg2(std::span<const std::uint8_t> bytes) {
#ifdef VNK_CRC_CLMUL
  if (bytes.size() >= 64 && has_clmul()) return crc_clmul(0xFFFFFFFFu, bytes.data(), bytes.size());
#endif
  return crc_tables(0xFFFFFFFFu, bytes.data(), bytes.size());
}

}  // namespace vnk::save
