// SHA-256 through the system's BCrypt provider.
#ifdef _WIN32

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "texts.hpp"
#include "vnk/core/sha256.hpp"

namespace vnk::core {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The hash is destroyed before the provider it was created from. Either handle can still be null
  // when start() fails half way, hence the two checks.
  ~State() {
    if (hash) ::BCryptDestroyHash(hash);
    if (algorithm) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

std::expected<Sha256, std::string> Sha256::start() {
  auto state = std::make_unique<State>();
  // The || keeps the order: the hash is created only once the provider is open. If the second call
  // fails, the state still closes the provider on return.
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !BCRYPT_SUCCESS(::BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0)))
    return std::unexpected(std::string(texts::kNoSha256));
  return Sha256(std::move(state));
}

void Sha256::update(const void* data, std::size_t n) {
  auto* p = static_cast<UCHAR*>(const_cast<void*>(data));
  while (n > 0) {
    // BCryptHashData takes its length as a 32-bit ULONG, so longer input is fed in pieces of at
    // most 1 GiB: 3 GiB becomes three calls on one running hash.
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 30));
    ::BCryptHashData(state_->hash, p, piece, 0);
    p += piece;
    n -= piece;
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  ::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  return digest;
}

}  // namespace vnk::core

#endif
