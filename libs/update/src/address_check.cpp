/*
 * Decides from the parsed scheme and host whether a request's address may be asked; a parse
 * failure is passed on with its own text.
 */
#include "address_check.hpp"

#include <fmt/format.h>

namespace vnk::update {

std::expected<void, std::string> address_allowed(const HttpRequest& r) {
  auto a = parse_address(r.url);
  if (!a) return std::unexpected(a.error());
  if (a->scheme == "https") return {};
  // The host is compared as text, so "localhost" is refused.
  if (a->scheme == "http" && r.allow_loopback_http && a->host == "127.0.0.1") return {};
  return std::unexpected(insecure_address_text(r.url));
}

std::string insecure_address_text(std::string_view url) { return fmt::format("the address {} is not secure", url); }

}  // namespace vnk::update
