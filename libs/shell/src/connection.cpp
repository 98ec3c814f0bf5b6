/*
 * Moves, closes and half-closes a client socket, and tells from the first received bytes what a
 * request asks for.
 */
#include "connection.hpp"

namespace vnk::shell {

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    // The socket held so far would leak without this; `o` is left with kNoSocket, so its
    // destructor closes nothing.
    close();
    fd_ = std::exchange(o.fd_, kNoSocket);
    pending_ = std::move(o.pending_);
    parked_at_ = o.parked_at_;
    lingering_ = o.lingering_;
    discarded_ = o.discarded_;
  }
  return *this;
}

void Connection::close() {
  if (fd_ != kNoSocket) close_socket(fd_);
  fd_ = kNoSocket;
}

void Connection::start_lingering() {
  if (fd_ != kNoSocket) shut_sending(fd_);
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
  // The character after the path decides: `GET /events?x` matches, `GET /eventsx` does not.
  if (!bytes.starts_with(kLine) || bytes.size() == kLine.size()) return false;
  char after = bytes[kLine.size()];
  return after == ' ' || after == '?';
}

bool asks_for_command(std::string_view bytes) { return bytes.starts_with("POST /ipc/"); }

}  // namespace vnk::shell
