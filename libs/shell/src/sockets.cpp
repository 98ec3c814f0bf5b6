/*
 * Implements the socket calls on POSIX: reads and writes ask not to wait by a flag on each call,
 * io_result turns errno into the two negative results, and the Waker is an eventfd polled beside
 * the sockets.
 */
#include "sockets.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "vnk/core/thread.hpp"

namespace vnk::shell {

void close_socket(SocketHandle s) { ::close(s); }

void shut_sending(SocketHandle s) { ::shutdown(s, SHUT_WR); }

void prepare_connection(SocketHandle s) {
  int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void widen_listen_queue(SocketHandle listener, int backlog) { ::listen(listener, backlog); }

namespace {
std::ptrdiff_t io_result(ssize_t n) {
  if (n >= 0) return n;
  // An interrupted call moved no bytes, so it is reported like an empty or full socket and not as
  // a failure.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kWouldWait;
  return kSocketFailed;
}
}  // namespace

std::ptrdiff_t receive_now(SocketHandle s, char* buffer, std::size_t size) {
  return io_result(::recv(s, buffer, size, MSG_DONTWAIT));
}

std::ptrdiff_t send_now(SocketHandle s, const char* buffer, std::size_t size) {
  return io_result(::send(s, buffer, size, MSG_DONTWAIT | MSG_NOSIGNAL));
}

bool wait_sockets(pollfd* fds, std::size_t count, int timeout_ms) {
  return ::poll(fds, count, timeout_ms) >= 0 || errno == EINTR;
}

Waker::Waker() : read_end_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (read_end_ < 0) core::panic("no event descriptor for the connection gate");
}

Waker::~Waker() { ::close(read_end_); }

void Waker::wake() {
  std::uint64_t one = 1;
  (void)!::write(read_end_, &one, sizeof one);
}

void Waker::drain() {
  // One read returns the eventfd's whole count and sets it to zero, so five wakes need a single
  // drain.
  std::uint64_t drained = 0;
  (void)!::read(read_end_, &drained, sizeof drained);
}

}  // namespace vnk::shell
