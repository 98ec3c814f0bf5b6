/*
 * Checks a minisign signature over some data and that its trusted comment names the expected
 * version. verify_minisign hands its data on as one piece to verify_minisign_pieces, which decodes
 * the key and the signature, compares their key ids, runs the data through a hash and checks the
 * result. A second signature, over the first one and the comment, is checked next, and only then
 * is the comment read for the version. Key and signature each come as base64 of a whole text file,
 * in which the key and signature lines are base64 again.
 */
#include "vnk/update/minisign.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <sodium.h>

#include "vnk/core/text.hpp"

namespace vnk::update {
namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::size_t kKeyIdSize = 8;

std::optional<Bytes> base64(std::string_view text) {
  // Room for three bytes per four characters, plus three for an incomplete last group: 8
  // characters get 9 bytes and need at most 6.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given `end`, libsodium stops at the first character it cannot use instead of failing, so the
  // comparison with the end of the text is what rejects trailing characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// The file's lines without their line ends ("\n" or "\r\n"); a final line end ends no line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // "a\r\nb\n" gives "a" and "b", while an empty line in the middle is kept, so line numbers stay
  // true. The views point into `text`, which must outlive them.
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

std::expected<std::string, std::string> decoded_file(std::string_view b64, std::string_view what) {
  auto bytes = base64(b64);
  if (!bytes) return std::unexpected(std::string(what) + " is not base64");
  std::string text(bytes->begin(), bytes->end());
  if (!core::is_valid_utf8(text)) return std::unexpected(std::string(what) + " is not UTF-8 text");
  return text;
}

struct PublicKey {
  std::array<unsigned char, kKeyIdSize> id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

std::expected<PublicKey, std::string> read_public_key(std::string_view b64) {
  auto text = decoded_file(b64, "the public key");
  if (!text) return std::unexpected(text.error());
  auto lines = lines_of(*text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment: "))
    return std::unexpected(std::string("the public key lacks its comment or key line"));
  auto raw = base64(core::trim(lines[1]));
  // The line decodes to 42 bytes: the two letters "Ed", 8 bytes of key id and 32 of key. The size
  // is tested before the letters are read.
  if (!raw || raw->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::unexpected(std::string("the public key line is no Ed25519 minisign key"));
  PublicKey k;
  std::copy_n(raw->begin() + 2, kKeyIdSize, k.id.begin());
  std::copy_n(raw->begin() + 2 + kKeyIdSize, k.key.size(), k.key.begin());
  return k;
}

// Exactly one "version:" field among the comment's blank-separated fields, equal to `version`.
bool names_version(std::string_view comment, std::string_view version) {
  // The count matters as well as the match: "version:1.2.0 version:1.3.0" is refused whichever one
  // is asked for. The comparison is of text, so "1.2" does not equal "1.2.0".
  int found = 0;
  bool equal = false;
  std::size_t i = 0;
  while (i < comment.size()) {
    while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < comment.size() && comment[i] != ' ' && comment[i] != '\t') ++i;
    std::string_view field = comment.substr(start, i - start);
    if (field.starts_with("version:")) {
      ++found;
      equal = field.substr(8) == version;
    }
  }
  return found == 1 && equal;
}

bool sodium_ready() {
  // Runs once, even with several threads. sodium_init gives 1 if the library was already started,
  // so only a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

namespace {

// Ed25519 over data that arrives in pieces: the check is the one crypto_sign_verify_detached
// makes (S below the group order, a valid key and R, R = [S]B - [h]A with h the SHA-512 of R,
// the key and the data), with the hash taken as the pieces come.
class StreamedEd25519 {
 public:
  // Keeps the pointers without copying, so signature and key must outlive this object. R and the
  // key go into the hash before any data, as the formula orders them.
  StreamedEd25519(const unsigned char* signature, const unsigned char* key) : signature_(signature), key_(key) {
    crypto_hash_sha512_init(&hash_);
    crypto_hash_sha512_update(&hash_, signature_, crypto_core_ed25519_BYTES);
    crypto_hash_sha512_update(&hash_, key_, crypto_sign_PUBLICKEYBYTES);
  }
  void update(std::string_view piece) {
    crypto_hash_sha512_update(&hash_, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  }
  // May be called once only, after the last update, because it finishes the hash state.
  bool verify() {
    const unsigned char* r = signature_;
    const unsigned char* s = signature_ + crypto_core_ed25519_BYTES;
    // The reduction takes 64 bytes, so S is padded with zeros. S comes back unchanged only if it
    // was below the group order; without this test, S plus the order would pass as a second
    // signature for the same data.
    std::array<unsigned char, crypto_core_ed25519_NONREDUCEDSCALARBYTES> wide{};
    std::copy_n(s, crypto_core_ed25519_SCALARBYTES, wide.begin());
    std::array<unsigned char, crypto_core_ed25519_SCALARBYTES> reduced;
    crypto_core_ed25519_scalar_reduce(reduced.data(), wide.data());
    if (sodium_memcmp(reduced.data(), s, reduced.size()) != 0) return false;
    if (crypto_core_ed25519_is_valid_point(key_) != 1 || crypto_core_ed25519_is_valid_point(r) != 1) return false;
    std::array<unsigned char, crypto_hash_sha512_BYTES> digest;
    crypto_hash_sha512_final(&hash_, digest.data());
    std::array<unsigned char, crypto_core_ed25519_SCALARBYTES> h;
    crypto_core_ed25519_scalar_reduce(h.data(), digest.data());
    std::array<unsigned char, crypto_core_ed25519_BYTES> sb, ha, expected_r;
    // The "noclamp" forms are needed because the usual ones change bits of the scalar, and the
    // equation would no longer hold.
    if (crypto_scalarmult_ed25519_base_noclamp(sb.data(), s) != 0) return false;
    if (crypto_scalarmult_ed25519_noclamp(ha.data(), h.data(), key_) != 0) return false;
    if (crypto_core_ed25519_sub(expected_r.data(), sb.data(), ha.data()) != 0) return false;
    return sodium_memcmp(expected_r.data(), r, expected_r.size()) == 0;
  }

 private:
  const unsigned char* signature_;
  const unsigned char* key_;
  crypto_hash_sha512_state hash_;
};

}  // namespace

std::expected<void, std::string> verify_minisign(std::string_view public_key_b64, std::string_view signature_b64,
                                                 std::string_view data, std::string_view version) {
  // The one piece is the caller's own memory, so nothing is copied.
  return verify_minisign_pieces(
      public_key_b64, signature_b64,
      [data](const DataPiece& take) -> std::expected<void, std::string> {
        take(data);
        return {};
      },
      version);
}

std::expected<void, std::string> verify_minisign_pieces(std::string_view public_key_b64,
                                                        std::string_view signature_b64, const DataSource& data,
                                                        std::string_view version) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library cannot start"));
  auto key = read_public_key(public_key_b64);
  if (!key) return std::unexpected(key.error());
  auto text = decoded_file(signature_b64, "the signature");
  if (!text) return std::unexpected(text.error());
  auto lines = lines_of(*text);
  // All four lines are needed: comment, signature, trusted comment and the signature over that.
  // Further lines are ignored.
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment: ") || !lines[2].starts_with("trusted comment: "))
    return std::unexpected(std::string("the signature lacks one of its four lines"));
  auto sig = base64(core::trim(lines[1]));
  auto global = base64(core::trim(lines[3]));
  if (!sig || sig->size() != 2 + kKeyIdSize + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES)
    return std::unexpected(std::string("the signature lines have the wrong size"));
  // The second letter chooses the path: 'D' means the data's hash was signed, 'd' the data itself.
  // Anything else is refused.
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd'))
    return std::unexpected(std::string("the signature uses an unknown algorithm"));
  // The id only tells early, and with a clearer text, that the keys differ; the proof is the
  // signature check below.
  if (!std::equal(key->id.begin(), key->id.end(), sig->begin() + 2))
    return std::unexpected(std::string("the signature was made with another key"));
  const unsigned char* signature = sig->data() + 2 + kKeyIdSize;

  bool matches = false;
  if (prehashed) {
    // "ED": the signature is over the data's BLAKE2b-512.
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    auto fed = data([&state](std::string_view piece) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    });
    // If the source fails midway, its own error is returned and no verdict is given on the partial
    // data.
    if (!fed) return std::unexpected(fed.error());
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
    crypto_generichash_final(&state, hash.data(), hash.size());
    matches = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key->key.data()) == 0;
  } else {
    StreamedEd25519 check(signature, key->key.data());
    auto fed = data([&check](std::string_view piece) { check.update(piece); });
    if (!fed) return std::unexpected(fed.error());
    matches = check.verify();
  }
  if (!matches) return std::unexpected(std::string("the signature does not match the file"));

  std::string_view comment = lines[2].substr(std::string_view("trusted comment: ").size());
  // Only the 64 signature bytes go in, without the letters and the key id, followed by the comment
  // without its prefix. This ties the comment to this one signature, so it cannot be moved to
  // another file.
  Bytes global_message(signature, signature + crypto_sign_BYTES);
  global_message.insert(global_message.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), global_message.data(), global_message.size(), key->key.data()) != 0)
    return std::unexpected(std::string("the trusted comment does not match its signature"));
  // Comes after the check above, so the version compared is one the key's holder signed. A
  // correctly signed file of another version is refused here.
  if (!names_version(comment, version))
    return std::unexpected(std::string("the trusted comment does not name the announced version"));
  return {};
}

}  // namespace vnk::update
