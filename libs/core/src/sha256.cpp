// SHA-256 through OpenSSL's digest interface.
#ifndef _WIN32

#include "vnk/core/sha256.hpp"

#include <openssl/evp.h>

#include "texts.hpp"

namespace vnk::core {

// Owns the digest context. The allocation can yield null, which start() checks before the state
// reaches a Sha256; EVP_MD_CTX_free accepts null, so the destructor covers that case too.
struct Sha256::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

std::expected<Sha256, std::string> Sha256::start() {
  auto state = std::make_unique<State>();
  if (!state->ctx || EVP_DigestInit_ex(state->ctx, EVP_sha256(), nullptr) != 1)
    return std::unexpected(std::string(texts::kNoSha256));
  return Sha256(std::move(state));
}

void Sha256::update(const void* data, std::size_t n) { EVP_DigestUpdate(state_->ctx, data, n); }

// EVP_DigestFinal_ex ends the computation, so neither update() nor a second finish() may follow on
// the same object. A moved-from object has no state left to finish.
Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(state_->ctx, digest.data(), &len);
  return digest;
}

}  // namespace vnk::core

#endif
