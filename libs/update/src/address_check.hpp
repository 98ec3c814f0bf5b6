// The addresses the HTTP client may ask, on every system: https, or plain http to 127.0.0.1
// when the request allows it; redirects lead to https only.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vnk/update/http.hpp"

namespace vnk::update {

// The error names the address.
std::expected<void, std::string> address_allowed(const HttpRequest& request);
// The text of a redirect to an address other than https.
std::string insecure_address_text(std::string_view url);

// An answer that sends the client elsewhere.
inline bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace vnk::update
