// A plain TCP connection to a local port, for tests that speak HTTP byte by byte: half
// request heads, bodies that never come, many idle connections, event streams read raw.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vnk::test {

// Sends all of `bytes` on a connected socket; false once the peer no longer takes bytes.
inline bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class RawHttp {
 public:
  // Reads wait at most `timeout_s` seconds for each piece; a `receive_buffer` above 0 sets
  // the socket's receive buffer (the system may round it).
  explicit RawHttp(int port, int timeout_s = 10, int receive_buffer = 0)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{timeout_s, 0};
    if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        (receive_buffer > 0 &&
         ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer) != 0) ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawHttp() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawHttp(RawHttp&& o) noexcept : fd_(o.fd_), received_(std::move(o.received_)) { o.fd_ = -1; }
  RawHttp(const RawHttp&) = delete;
  RawHttp& operator=(const RawHttp&) = delete;

  bool connected() const { return fd_ >= 0; }

  // False once the peer no longer takes bytes.
  bool send(std::string_view bytes) { return send_all(fd_, bytes); }

  // Everything received so far, reading until `needle` has arrived (after `from`), the peer
  // closes or a read times out.
  const std::string& read_until(std::string_view needle, std::size_t from = 0) {
    while (received_.find(needle, from) == std::string::npos && read_some()) {
    }
    return received_;
  }
  // Reads until the peer closes; false when a read timed out or failed first.
  bool wait_closed() {
    for (;;) {
      char buffer[16 * 1024];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n == 0) return true;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == ECONNRESET;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  const std::string& received() const { return received_; }

 private:
  bool read_some() {
    char buffer[16 * 1024];
    for (;;) {
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      received_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
  }

  int fd_ = -1;
  std::string received_;
};

}  // namespace vnk::test
