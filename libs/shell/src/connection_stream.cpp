/*
 * Feeds the parser from the bytes already received, then from the socket, and carries its answer
 * back. All reads share one fixed deadline and one byte budget, while each wait to write starts
 * afresh. A failed read or write sets failed_, which nothing here clears.
 */
#include "connection_stream.hpp"

#include <algorithm>
#include <cstring>

#include "sockets.hpp"

namespace vnk::shell {

bool ConnectionStream::wait_for(short events, SteadyClock::time_point deadline) const {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return false;
    pollfd p{c_.fd(), events, 0};
    // One wait is capped at 60 s, which keeps the value within an int; the loop waits again until
    // the deadline.
    if (!wait_sockets(&p, 1, static_cast<int>(std::min<decltype(left)>(left, 60'000)))) return false;
    // A hang-up or error counts as ready, so that the read or send that follows meets it.
    if (p.revents != 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

bool ConnectionStream::is_readable() const {
  return !c_.pending().empty() || wait_for(POLLIN, read_deadline_);
}

bool ConnectionStream::is_writable() const {
  return answer_ != nullptr || wait_for(POLLOUT, SteadyClock::now() + write_wait_);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (read_bytes_ >= max_bytes_) {
    failed_ = true;
    return -1;
  }
  // With a budget of 100 and 90 bytes read, a request for 50 is cut to 10, and the next read
  // fails.
  size = std::min(size, max_bytes_ - read_bytes_);
  std::string& pending = c_.pending();
  if (!pending.empty()) {
    size_t n = std::min(size, pending.size());
    std::memcpy(ptr, pending.data(), n);
    pending.erase(0, n);
    read_bytes_ += n;
    return static_cast<ssize_t>(n);
  }
  for (;;) {
    if (!wait_for(POLLIN, read_deadline_)) {
      failed_ = true;
      return -1;
    }
    std::ptrdiff_t n = receive_now(c_.fd(), ptr, size);
    if (n > 0) read_bytes_ += static_cast<size_t>(n);
    // 0 is the peer's orderly end and does not set failed_; when the socket has nothing after all,
    // the loop waits again.
    if (n >= 0) return n;
    if (n == kSocketFailed) {
      failed_ = true;
      return -1;
    }
  }
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (answer_) {
    // The whole size is reported even if the socket took less, because the pending answer keeps
    // the rest.
    if (answer_->write(c_.fd(), ptr, size)) return static_cast<ssize_t>(size);
    failed_ = true;
    return -1;
  }
  for (;;) {
    if (!is_writable()) {
      failed_ = true;
      return -1;
    }
    std::ptrdiff_t n = send_now(c_.fd(), ptr, size);
    // This may be less than `size`; the caller has to send the remainder.
    if (n >= 0) return n;
    if (n == kSocketFailed) {
      failed_ = true;
      return -1;
    }
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  socket_address(c_.fd(), true, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  socket_address(c_.fd(), false, ip, port);
}

}  // namespace vnk::shell
