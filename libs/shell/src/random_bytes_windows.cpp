/*
 * Fills a buffer from the generator Windows prefers; a zero status from BCryptGenRandom means
 * success.
 */
#ifdef _WIN32

#include "random_bytes.hpp"

#include <windows.h>
#include <bcrypt.h>

namespace vnk::shell {

bool fill_random(unsigned char* out, std::size_t size) {
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace vnk::shell

#endif  // _WIN32
