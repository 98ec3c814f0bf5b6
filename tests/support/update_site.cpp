/*
 * Drives the openssl and minisign commands to make certificates, keys and signatures, and runs a
 * small web server on the loopback address. The server listens on a thread of its own, and one
 * catch-all GET handler looks up the answer a test has put at the requested path. Answers, hit
 * counts and received headers are shared between the test and the handler, so the mutex guards
 * them. Answers may be put or replaced while the server runs.
 */
#include "support/update_site.hpp"

#include <stdexcept>

#include <httplib.h>

#include "support/run_tool.hpp"
#include "vnk/core/files.hpp"

namespace vnk::test {

// The order matters: the authority's key and certificate must exist before the site's request can
// be signed. The relative file names in the commands must land in `dir`, where the returned paths
// point.
TestCertificates make_test_certificates(const fs::path& dir) {
  fs::create_directories(dir);
  TestCertificates c{dir / "ca.pem", dir / "site.pem", dir / "site.key"};
  const std::string openssl = "/usr/bin/openssl";
  // -nodes leaves the private keys unencrypted, so openssl asks for no passphrase.
  const std::vector<std::string> curve = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  run_tool(dir, with(with({openssl, "req", "-x509"}, curve),
                     {"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Vantora Test CA", "-addext",
                      "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}));
  run_tool(dir, with(with({openssl, "req"}, curve), {"-keyout", "site.key", "-out", "site.csr", "-subj", "/CN=127.0.0.1"}));
  // The address goes into subjectAltName because TLS clients match an IP address there. The
  // extensions are given at signing time through this file, as the request itself does not carry
  // them.
  if (!core::write_file(dir / "site.ext",
                        "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"))
    throw std::runtime_error("cannot write site.ext");
  run_tool(dir, {openssl, "x509", "-req", "-in", "site.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", "site.pem", "-days", "2", "-extfile", "site.ext"});
  return c;
}

std::string base64_text(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over their
    // neighbours.
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  // One leftover byte gives two characters and "==", two give three characters and "=". "M" (0x4D)
  // becomes "TQ==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string base64_decoded(const std::string& text) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned v = 0;
  int bits = 0;
  // Six bits come in per character and a byte goes out once eight are waiting. "TQ==" collects 12
  // bits, emits 0x4D and drops the other four; the padding is skipped as outside the alphabet. Old
  // bits in `v` are masked off on output.
  for (char c : text) {
    auto p = kAlphabet.find(c);
    if (p == std::string_view::npos) continue;
    v = (v << 6) | static_cast<unsigned>(p);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((v >> bits) & 0xFF));
    }
  }
  return out;
}

MinisignKey make_minisign_key(const fs::path& dir, const std::string& name) {
  fs::create_directories(dir);
  MinisignKey k{dir / (name + ".pub"), dir / (name + ".key"), ""};
  // -W makes a key without a password, so that signing later runs without a prompt.
  run_tool(dir, {"/usr/bin/minisign", "-G", "-W", "-p", k.public_file.string(), "-s", k.secret_file.string()});
  k.public_b64 = base64_text(core::read_file(k.public_file).value());
  return k;
}

std::string minisign_signature(const MinisignKey& key, const fs::path& file, const std::string& trusted_comment,
                               bool legacy) {
  // The key's name is part of the signature's file name, so signatures of one file by different
  // keys do not overwrite each other.
  const fs::path sig = file.string() + "." + key.public_file.stem().string() + ".minisig";
  std::vector<std::string> args = {"/usr/bin/minisign", "-S", "-s", key.secret_file.string(), "-m", file.string(),
                                   "-x", sig.string(), "-t", trusted_comment};
  if (legacy) args.push_back("-l");
  run_tool(file.parent_path(), args);
  return base64_text(core::read_file(sig).value());
}

bool minisign_accepts(const MinisignKey& key, const fs::path& file, const std::string& signature_b64) {
  const fs::path sig = file.string() + ".check.minisig";
  if (!core::write_file(sig, base64_decoded(signature_b64))) return false;
  // A runtime_error from the tool run counts as a refusal, so false does not say why the check
  // failed.
  try {
    run_tool(file.parent_path(),
             {"/usr/bin/minisign", "-V", "-q", "-p", key.public_file.string(), "-m", file.string(), "-x", sig.string()});
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

TestSite::TestSite(std::optional<TestCertificates> certs) : tls_(certs.has_value()) {
  if (certs)
    server_ = std::make_unique<httplib::SSLServer>(certs->cert_file.c_str(), certs->key_file.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  // Runs on the server's threads, not the test's.
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    SiteAnswer a;
    {
      std::lock_guard l(m_);
      // Counted before the lookup, so requests answered with 404 are hits too.
      ++hits_[req.path];
      for (const auto& [k, v] : req.headers) headers_[req.path][k] = v;
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      // The answer is copied and the lock released before anything is sent, so a before_piece
      // callback may call put or hits without a deadlock.
      a = it->second;
    }
    res.status = a.status;
    if (!a.location.empty()) res.set_header("Location", a.location);
    if (a.piece == 0 && a.with_length && !a.before_piece) {
      res.set_content(a.body, a.content_type.c_str());
      return;
    }
    // The body is shared with the provider, which runs after this handler has returned and `a` is
    // gone.
    auto body = std::make_shared<std::string>(std::move(a.body));
    const std::size_t piece = a.piece ? a.piece : body->size();
    auto before = a.before_piece;
    // A 10-byte body in pieces of 4 is sent from offsets 0, 4 and 8, the last piece being 2 bytes.
    // Reaching the end calls done, which closes a chunked answer.
    auto provide = [body, piece, before](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= body->size()) {
        sink.done();
        return true;
      }
      if (before) before(offset);
      const std::size_t n = std::min(piece, body->size() - offset);
      return sink.write(body->data() + offset, n);
    };
    if (a.with_length)
      res.set_content_provider(body->size(), a.content_type.c_str(),
                               [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return provide(offset, sink);
                               });
    else
      res.set_chunked_content_provider(a.content_type.c_str(),
                                       [provide](std::size_t offset, httplib::DataSink& sink) { return provide(offset, sink); });
  });
  // The system picks a free port. Binding comes before the thread starts, so the port is known by
  // the time origin() can be called.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test site cannot listen");
  // The constructor then waits until the server runs, so that a test can connect at once and the
  // destructor's stop() finds a running server.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

TestSite::~TestSite() {
  // stop() makes the listening call return; without it the join would wait forever.
  server_->stop();
  thread_.join();
}

std::string TestSite::origin() const { return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_); }

// Replaces any earlier answer at the path; a request already being answered keeps its own copy.
void TestSite::put(const std::string& path, SiteAnswer answer) {
  std::lock_guard l(m_);
  answers_[path] = std::move(answer);
}

int TestSite::hits(const std::string& path) const {
  std::lock_guard l(m_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

// The name is compared with regard to case, so it must be spelled as the client sent it.
std::string TestSite::last_header(const std::string& path, const std::string& name) const {
  std::lock_guard l(m_);
  auto it = headers_.find(path);
  if (it == headers_.end()) return "";
  auto h = it->second.find(name);
  return h == it->second.end() ? "" : h->second;
}

}  // namespace vnk::test
