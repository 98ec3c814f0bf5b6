#include "connection.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace vnk::shell {

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = std::exchange(o.fd_, -1);
    pending_ = std::move(o.pending_);
    parked_at_ = o.parked_at_;
    lingering_ = o.lingering_;
    discarded_ = o.discarded_;
  }
  return *this;
}

void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Connection::start_lingering() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
  pending_.clear();
  lingering_ = true;
  discarded_ = 0;
  mark_parked();
}

bool holds_request_head(std::string_view bytes) {
  return bytes.find("\r\n\r\n") != std::string_view::npos || bytes.find("\n\n") != std::string_view::npos;
}

bool asks_for_event_stream(std::string_view bytes) {
  constexpr std::string_view kLine = "GET /events";
  if (!bytes.starts_with(kLine) || bytes.size() == kLine.size()) return false;
  char after = bytes[kLine.size()];
  return after == ' ' || after == '?';
}

}  // namespace vnk::shell
