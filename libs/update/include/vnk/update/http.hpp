// HTTP GET for the update feed, the installer and the web mod list: https only (plain http only
// to 127.0.0.1 when a caller allows it), redirects to https only, TLS verified against the
// system's trust store, bodies bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnk::update {

struct HttpRequest {
  std::string url;
  std::string user_agent;
  std::vector<std::string> headers;       // "Name: value"
  std::chrono::milliseconds timeout{0};   // the whole request; 0: none
  std::size_t max_body = 1u << 20;
  bool allow_loopback_http = false;       // plain http to 127.0.0.1
  std::optional<std::string> ca_file;     // a further trust anchor, beside the system's
  // Whether the answer's status lets its body be read; none: every status.
  std::function<bool(long status)> accept_status;
  // Every piece of the body as it arrives, with the announced length (none when unknown).
  std::function<void(std::size_t piece, std::optional<std::uint64_t> length)> on_piece;
  // When set, the body goes here piece by piece as it arrives (before on_piece) and the reply
  // keeps none of it; an error ends the transfer as a Sink failure with that text.
  std::function<std::expected<void, std::string>(std::string_view piece)> on_data;
};

struct HttpReply {
  long status = 0;
  std::optional<std::uint64_t> content_length;
  std::string body;  // empty when the request had on_data
};

enum class HttpFailureKind {
  Setup,     // the client could not be made
  Refused,   // the address is not one this client may ask
  Unsent,    // no answer: address, connection, TLS, time-out
  Status,    // the answer's status was not accepted
  Body,      // the body broke off or timed out
  TooLarge,  // the body is longer than max_body
  Sink,      // on_data refused a piece
};

struct HttpFailure {
  HttpFailureKind kind;
  std::string text;           // the client's own description
  long status = 0;
  std::uint64_t received = 0;  // body bytes received
};

std::expected<HttpReply, HttpFailure> http_get(const HttpRequest& request);

struct Address {
  std::string scheme;  // lower case
  std::string host;
};
// Parses an absolute address; the error is the parser's own text.
std::expected<Address, std::string> parse_address(std::string_view url);

}  // namespace vnk::update
