#include "connection_stream.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace vnk::shell {
namespace {

void address_of(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  ip = text;
}

}  // namespace

bool ConnectionStream::wait_for(short events, SteadyClock::time_point deadline) const {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return false;
    pollfd p{c_.fd(), events, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::min<decltype(left)>(left, 60'000)));
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool ConnectionStream::is_readable() const {
  return !c_.pending().empty() || wait_for(POLLIN, read_deadline_);
}

bool ConnectionStream::is_writable() const { return wait_for(POLLOUT, SteadyClock::now() + write_wait_); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (read_bytes_ >= max_bytes_) {
    failed_ = true;
    return -1;
  }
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
    ssize_t n = ::recv(c_.fd(), ptr, size, MSG_DONTWAIT);
    if (n > 0) read_bytes_ += static_cast<size_t>(n);
    if (n >= 0) return n;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      failed_ = true;
      return -1;
    }
  }
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  for (;;) {
    if (!is_writable()) {
      failed_ = true;
      return -1;
    }
    ssize_t n = ::send(c_.fd(), ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      failed_ = true;
      return -1;
    }
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(c_.fd(), reinterpret_cast<sockaddr*>(&addr), &len) == 0) address_of(addr, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(c_.fd(), reinterpret_cast<sockaddr*>(&addr), &len) == 0) address_of(addr, ip, port);
}

}  // namespace vnk::shell
