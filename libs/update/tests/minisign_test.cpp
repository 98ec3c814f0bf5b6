/*
 * Checks signature verification with signatures made during the test by two new keys over 5000
 * bytes of data. A table pairs each signature with the data and version to check and the verdict
 * wanted, and every row goes through both the whole-buffer verifier and the piecewise one, which
 * must agree. The two helpers make damaged signature files out of good ones: they decode the
 * base64, change one line and encode the result again.
 */
#include <gtest/gtest.h>

#include "support/rar_fixtures.hpp"
#include "support/update_site.hpp"
#include "vnk/core/files.hpp"
#include "vnk/update/minisign.hpp"

using namespace vnk;

namespace {

// Lines count from 0, so 0 is the untrusted comment and 2 the trusted one. Text after the last
// newline is not collected and would be lost.
std::string replace_line(const std::string& sig_b64, std::size_t line, const std::string& text) {
  std::string file = test::base64_decoded(sig_b64);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = file.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(file.substr(start, nl - start));
  // `at` throws on a line number past the end, so a malformed input fails the test instead of
  // passing unchanged.
  lines.at(line) = text;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return test::base64_text(out);
}

// The signature line of a signature file with the Ed25519 group order added to S: the same
// point equation holds, but S is no longer reduced, which a verifier must refuse.
std::string with_order_added(const std::string& sig_b64) {
  std::string file = test::base64_decoded(sig_b64);
  // The signature is the second line: it starts after the first newline and ends before the next.
  // That line is base64 in itself, inside a file that is base64 as a whole, hence the second
  // decoding.
  const std::size_t start = file.find('\n') + 1;
  const std::size_t end = file.find('\n', start);
  std::string line = test::base64_decoded(file.substr(start, end - start));
  static constexpr unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                               0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
  // Algorithm (2), key id (8), R (32), then S (32), little-endian.
  unsigned carry = 0;
  // Adds byte by byte from the lowest, passing the carry up. A lowest byte of 0x20 gives 0x20 +
  // 0xed = 0x10d: 0x0d is stored and 1 carried. A reduced S is below the order, so the sum stays
  // under twice the order and fits in 32 bytes; no carry is left over.
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = static_cast<unsigned char>(line[42 + i]) + kOrder[i] + carry;
    line[42 + i] = static_cast<char>(sum & 0xFF);
    carry = sum >> 8;
  }
  return test::base64_text(file.substr(0, start) + test::base64_text(line) + file.substr(end));
}

TEST(Minisign, SignaturesMadeByMinisign) {
  test::ScratchDir dir;
  const auto key = test::make_minisign_key(dir.path(), "key");
  const auto other = test::make_minisign_key(dir.path(), "other");
  const std::string data = test::noise(5000, 7);
  const auto file = dir / "setup.exe";
  ASSERT_TRUE(core::write_file(file, data));
  const std::string prehashed = test::minisign_signature(key, file, "timestamp:1\tversion:0.2.0\tfile:setup.exe");
  const std::string legacy = test::minisign_signature(key, file, "version:0.2.0", true);
  // Both good signatures must first pass here, so that a refusal in the table can be put down to
  // the damage done.
  ASSERT_TRUE(test::minisign_accepts(key, file, prehashed));
  ASSERT_TRUE(test::minisign_accepts(key, file, legacy));
  std::string flipped = data;
  flipped[1234] ^= 0x20;

  // Rows that leave out the last fields expect a refusal for version 0.2.0. The changed trusted
  // comment still names 0.2.0, so a matching version alone must not get it accepted.
  struct Case {
    const char* what;
    std::string signature;
    std::string data;
    std::string version = "0.2.0";
    bool ok = false;
  } cases[] = {
      {"ED over the hash", prehashed, data, "0.2.0", true},
      {"Ed over the file", legacy, data, "0.2.0", true},
      {"a flipped byte of the file", prehashed, flipped},
      {"a flipped byte, Ed", legacy, flipped},
      {"another key", test::minisign_signature(other, file, "version:0.2.0"), data},
      {"no version in the comment", test::minisign_signature(key, file, "timestamp:1"), data},
      {"another version in the comment", test::minisign_signature(key, file, "version:0.1.9"), data},
      {"a version named twice", test::minisign_signature(key, file, "version:0.2.0 version:0.1.0"), data},
      {"the announced version differs", prehashed, data, "0.2.1"},
      {"a trusted comment changed after signing", replace_line(prehashed, 2, "trusted comment: version:0.2.0 x"), data},
      {"not base64", "###" + prehashed, data},
      {"not UTF-8", replace_line(prehashed, 0, "untrusted comment: \xff\xfe"), data},
      {"missing lines", test::base64_text("untrusted comment: x\n"), data},
      {"empty", "", data},
      {"Ed with the group order added to S", with_order_added(legacy), data},
  };
  for (const Case& c : cases) {
    auto r = update::verify_minisign(key.public_b64, c.signature, c.data, c.version);
    EXPECT_EQ(r.has_value(), c.ok) << c.what << (r ? "" : ": " + r.error());
    // The same data handed over in small pieces gets the same verdict.
    auto pieces = update::verify_minisign_pieces(
        key.public_b64, c.signature,
        [&c](const update::DataPiece& take) -> std::expected<void, std::string> {
          // Pieces of 7 do not divide 5000: 714 full pieces cover 4998 bytes and `substr` cuts the
          // last one to 2.
          for (std::size_t at = 0; at < c.data.size(); at += 7) take(std::string_view(c.data).substr(at, 7));
          return {};
        },
        c.version);
    EXPECT_EQ(pieces.has_value(), c.ok) << c.what << " in pieces";
  }
  EXPECT_FALSE(update::verify_minisign("", prehashed, data, "0.2.0"));
  EXPECT_FALSE(update::verify_minisign(other.public_b64, prehashed, data, "0.2.0"));
}

}  // namespace
