// Signatures made by the real minisign on the build machine, checked by the Windows build's
// libsodium.
#ifdef _WIN32

#include <gtest/gtest.h>

#include "vnk/core/files.hpp"
#include "vnk/update/minisign.hpp"

using namespace vnk;

namespace {

// A file that can't be read is recorded as a failure but does not stop the test; the caller goes
// on with an empty string.
std::string fixture(const std::string& name) {
  auto bytes = core::read_file(std::filesystem::path(VNK_SIGNATURES_DIR) / vnk::core::path_from_utf8(name));
  if (!bytes) ADD_FAILURE() << name << ": " << bytes.error();
  return bytes.value_or("");
}

TEST(MinisignWindows, SignaturesMadeByMinisign) {
  const std::string key = fixture("key.pub.b64"), data = fixture("setup.exe");
  const std::string prehashed = fixture("prehashed.minisig.b64"), legacy = fixture("legacy.minisig.b64");
  std::string flipped = data;
  // The setup.exe fixture must be longer than 1234 bytes for this index. The change is made to a
  // copy, so the good rows still check the signed bytes.
  flipped[1234] ^= 0x20;
  // Each row carries its own key, since some refusals come from the key and not from the
  // signature. A row that stops after the data expects a refusal for version 0.2.0.
  struct Case {
    const char* what;
    std::string key, signature, data;
    std::string version = "0.2.0";
    bool ok = false;
  } cases[] = {
      {"ED over the hash", key, prehashed, data, "0.2.0", true},
      {"Ed over the file", key, legacy, data, "0.2.0", true},
      {"a flipped byte of the file", key, prehashed, flipped},
      {"a flipped byte, Ed", key, legacy, flipped},
      {"another key's signature", key, fixture("other.minisig.b64"), data},
      {"checked with another key", fixture("other.pub.b64"), prehashed, data},
      {"no version in the comment", key, fixture("noversion.minisig.b64"), data},
      {"the announced version differs", key, prehashed, data, "0.2.1"},
      {"no key", "", prehashed, data},
  };
  for (const Case& c : cases) {
    auto r = update::verify_minisign(c.key, c.signature, c.data, c.version);
    // The verifier's error text is printed only when a result was refused, which tells why a good
    // row failed.
    EXPECT_EQ(r.has_value(), c.ok) << c.what << (r ? "" : ": " + r.error());
  }
}

}  // namespace

#endif
