// SHA-256 digests, computed by the system's own provider (OpenSSL on Linux, BCrypt on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace vnk::core {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  // None when the provider cannot give a SHA-256 digest.
  static std::expected<Sha256, std::string> start();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  void update(const void* data, std::size_t n);
  // The digest of everything given; the object is spent.
  Sha256Digest finish();

  struct State;

 private:
  explicit Sha256(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vnk::core
