/*
 * Implements the socket calls with Winsock, which must have been started before any of them, the
 * Waker's constructor included. Not waiting is a mode of the socket here, so receive_now and
 * send_now rely on prepare_connection having been called on it. Their results pass through
 * io_result, which reads the thread's last socket error and so must run directly after the call.
 */
#ifdef _WIN32

#include "sockets.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "vnk/core/thread.hpp"

namespace vnk::shell {

void close_socket(SocketHandle s) { ::closesocket(s); }

void shut_sending(SocketHandle s) { ::shutdown(s, SD_SEND); }

void prepare_connection(SocketHandle s) {
  BOOL on = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  u_long nonblocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonblocking);
}

void widen_listen_queue(SocketHandle listener, int backlog) { ::listen(listener, backlog); }

namespace {
std::ptrdiff_t io_result(int n) {
  if (n != SOCKET_ERROR) return n;
  int e = ::WSAGetLastError();
  if (e == WSAEWOULDBLOCK || e == WSAEINTR) return kWouldWait;
  return kSocketFailed;
}
// Winsock takes lengths as int. A larger request is cut to 0x7fffffff bytes, so the caller must go
// by the returned count.
int clamp_size(std::size_t size) { return static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size); }
}  // namespace

std::ptrdiff_t receive_now(SocketHandle s, char* buffer, std::size_t size) {
  return io_result(::recv(s, buffer, clamp_size(size), 0));
}

std::ptrdiff_t send_now(SocketHandle s, const char* buffer, std::size_t size) {
  return io_result(::send(s, buffer, clamp_size(size), 0));
}

bool wait_sockets(pollfd* fds, std::size_t count, int timeout_ms) {
  return ::WSAPoll(fds, static_cast<ULONG>(count), timeout_ms) != SOCKET_ERROR;
}

// A datagram socket on the loopback, connected to itself: wake() sends it one byte.
Waker::Waker() {
  read_end_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  u_long nonblocking = 1;
  // The order matters: bind to port 0 lets the system choose a port, getsockname writes it into
  // addr, and connect then aims the socket at its own address.
  bool ok = read_end_ != INVALID_SOCKET && ::bind(read_end_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            ::getsockname(read_end_, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
            ::connect(read_end_, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            ::ioctlsocket(read_end_, FIONBIO, &nonblocking) == 0;
  if (!ok) core::panic("no wake-up socket for the connection gate");
}

Waker::~Waker() { ::closesocket(read_end_); }

void Waker::wake() {
  char one = 1;
  ::send(read_end_, &one, 1, 0);
}

void Waker::drain() {
  char buffer[64];
  // Each wake is a datagram of its own, so reading goes on until none is left; the non-blocking
  // mode makes that last recv fail instead of wait.
  while (::recv(read_end_, buffer, sizeof buffer, 0) > 0) {
  }
}

}  // namespace vnk::shell

#endif  // _WIN32
