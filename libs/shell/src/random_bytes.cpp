/*
 * Fills a buffer through OpenSSL's RAND_bytes, which returns 1 on success.
 */
#include "random_bytes.hpp"

#include <openssl/rand.h>

namespace vnk::shell {

bool fill_random(unsigned char* out, std::size_t size) { return RAND_bytes(out, static_cast<int>(size)) == 1; }

}  // namespace vnk::shell
