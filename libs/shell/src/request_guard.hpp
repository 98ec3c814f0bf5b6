// What the loopback host checks before it reads a request's body. Every request must name
// this host in Host (and in Origin, when it has one). Commands and the event stream need the
// run's token in the X-Vantora-Token header; pages and images need none. A body must come
// with its length, unencoded, and within the bound.
#pragma once

#include <cstddef>
#include <string_view>

#include <httplib.h>

namespace vnk::shell {

inline constexpr std::string_view kTokenHeader = "X-Vantora-Token";

struct GuardRules {
  int port = 0;
  std::string_view token;
  std::size_t max_body = 0;
};

// A refused request: its status, and whether the connection is to close because a body was
// left unread. Status 0: the request may go on.
struct Refusal {
  int status = 0;
  bool close = false;
};

Refusal check_request(const httplib::Request& req, const GuardRules& rules);

}  // namespace vnk::shell
