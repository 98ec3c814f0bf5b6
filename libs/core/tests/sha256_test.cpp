// SHA-256 digests of the system's provider against the standard's own examples, whole and fed
// in pieces; run by the Linux and the Windows builds alike.
#include "vnk/core/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vnk::core {
namespace {

std::string digest_of(const std::string& bytes, std::size_t piece) {
  auto d = Sha256::start();
  EXPECT_TRUE(d.has_value());
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    d->update(bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  return fmt::format("{:02x}", fmt::join(d->finish(), ""));
}

TEST(Sha256, StandardExamples) {
  const struct {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{7}, std::size_t{64}}) {
      EXPECT_EQ(digest_of(c.bytes, piece), c.digest) << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace vnk::core
