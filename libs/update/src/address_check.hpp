// The addresses the HTTP client may ask, on every system: https, or plain http to 127.0.0.1
// when the request allows it.
#pragma once

#include <expected>
#include <string>

#include "vnk/update/http.hpp"

namespace vnk::update {

// The error names the address.
std::expected<void, std::string> address_allowed(const HttpRequest& request);

}  // namespace vnk::update
