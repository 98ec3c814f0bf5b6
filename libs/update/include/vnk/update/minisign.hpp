// Minisign signatures of update installers, checked against the feed's public key.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vnk::update {

// Verifies `data` against a minisign signature.
//   public_key_b64: base64 of the public key file (an untrusted comment line, then the key
//     line: base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key).
//   signature_b64: base64 of the signature file (an untrusted comment line; base64 of the
//     algorithm, "Ed" over the data itself or "ED" over its BLAKE2b-512, the key id and the
//     64-byte signature; the trusted comment line; base64 of the global signature over the
//     signature and the trusted comment).
//   version: the trusted comment must hold the field "version:<version>" exactly once.
// The error says what did not hold; every failure means the data must not be used.
std::expected<void, std::string> verify_minisign(std::string_view public_key_b64, std::string_view signature_b64,
                                                 std::string_view data, std::string_view version);

// The same for data too large to hold at once: `data` hands every piece of it, in order, to
// the function it is given, and answers the error of a failed read (which is the answer).
using DataPiece = std::function<void(std::string_view piece)>;
using DataSource = std::function<std::expected<void, std::string>(const DataPiece& take)>;
std::expected<void, std::string> verify_minisign_pieces(std::string_view public_key_b64,
                                                        std::string_view signature_b64, const DataSource& data,
                                                        std::string_view version);

}  // namespace vnk::update
