// The update feed's side of the tests: a certificate authority and a 127.0.0.1 certificate made
// by openssl, minisign keys and signatures made by minisign, and an HTTPS (or plain HTTP)
// server on 127.0.0.1 that answers what a test puts at a path and counts the requests.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace vnk::test {

namespace fs = std::filesystem;

struct TestCertificates {
  fs::path ca_file;    // the authority's certificate (PEM): the trust anchor of a test
  fs::path cert_file;  // 127.0.0.1's certificate, signed by the authority
  fs::path key_file;
};
// Made in `dir` by the openssl command.
TestCertificates make_test_certificates(const fs::path& dir);

struct MinisignKey {
  fs::path public_file;
  fs::path secret_file;
  std::string public_b64;  // base64 of the public key file, as the update settings hold it
};
// Made in `dir` by `minisign -G -W`; `name` keeps several keys apart.
MinisignKey make_minisign_key(const fs::path& dir, const std::string& name = "key");
// `minisign -S` of `file` with the trusted comment (`legacy`: -l, the "Ed" form over the file
// itself); answers base64 of the signature file, as a feed carries it.
std::string minisign_signature(const MinisignKey& key, const fs::path& file, const std::string& trusted_comment,
                               bool legacy = false);
// `minisign -V` of `file` against the signature (base64) and key: whether minisign accepts it.
bool minisign_accepts(const MinisignKey& key, const fs::path& file, const std::string& signature_b64);
std::string base64_text(const std::string& bytes);
// Decodes base64, skipping any character outside the alphabet.
std::string base64_decoded(const std::string& text);

// What the server answers at one path.
struct SiteAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
  bool with_length = true;   // false: chunked, no Content-Length
  std::size_t piece = 0;     // > 0: the body is sent in pieces of this size
  // Runs before each piece is sent, with the bytes sent so far.
  std::function<void(std::size_t sent)> before_piece;
  std::string location;      // sent as the Location header when set
};

class TestSite {
 public:
  // HTTPS with `certs`, or plain HTTP without.
  explicit TestSite(std::optional<TestCertificates> certs);
  ~TestSite();
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  // "https://127.0.0.1:<port>" (or http).
  std::string origin() const;
  void put(const std::string& path, SiteAnswer answer);
  // Requests received at the path.
  int hits(const std::string& path) const;
  // The headers of the last request at the path ("" when none).
  std::string last_header(const std::string& path, const std::string& name) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
  mutable std::mutex m_;
  std::map<std::string, SiteAnswer> answers_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::map<std::string, std::string>> headers_;
};

}  // namespace vnk::test
