#include "request_guard.hpp"

#include <charconv>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "vnk/core/text.hpp"

namespace vnk::shell {
namespace {

// Compares every byte whatever differs, so the time taken tells nothing of the token.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff = diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
  return diff == 0;
}

bool names_this_host(const httplib::Request& req, int port) {
  std::string host = req.get_header_value("Host");
  return host == fmt::format("127.0.0.1:{}", port) || host == fmt::format("localhost:{}", port);
}

bool origin_allowed(const httplib::Request& req, int port) {
  if (!req.has_header("Origin")) return true;
  std::string origin = req.get_header_value("Origin");
  return origin == fmt::format("http://127.0.0.1:{}", port) || origin == fmt::format("http://localhost:{}", port);
}

// Pages and images are read with GET (or HEAD); everything else acts.
bool needs_token(const httplib::Request& req) {
  return (req.method != "GET" && req.method != "HEAD") || req.path == "/events";
}

// The declared length: 0 when there is none, nothing when it is not a plain number.
std::optional<std::uint64_t> declared_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return 0;
  std::string text = req.get_header_value("Content-Length");
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The status that refuses the body's form or size, or 0.
int body_refusal(const httplib::Request& req, std::optional<std::uint64_t> length, std::size_t max_body) {
  if (!length) return 400;
  if (req.has_header("Transfer-Encoding")) return 411;
  if (req.has_header("Content-Encoding") && !core::ascii_iequals(req.get_header_value("Content-Encoding"), "identity"))
    return 415;
  if (*length > max_body) return 413;
  if (!req.has_header("Content-Length") && req.method == "POST") return 411;
  return 0;
}

}  // namespace

Refusal check_request(const httplib::Request& req, const GuardRules& rules) {
  auto length = declared_length(req);
  bool has_body = !length || *length > 0 || req.has_header("Transfer-Encoding");
  int status = 0;
  if (!names_this_host(req, rules.port) || !origin_allowed(req, rules.port))
    status = 403;
  else if (needs_token(req) && !same_secret(req.get_header_value(std::string(kTokenHeader).c_str()), rules.token))
    status = 403;
  else
    status = body_refusal(req, length, rules.max_body);
  return Refusal{status, status != 0 && has_body};
}

}  // namespace vnk::shell
