// The address of either end of a connection; the same calls on both systems.
#include "sockets.hpp"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace vnk::shell {

bool socket_address(SocketHandle s, bool peer, std::string& ip, int& port) {
  // sockaddr_storage is large enough for either family; which one it holds is known only after the
  // call has filled it in.
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int r = peer ? ::getpeername(s, reinterpret_cast<sockaddr*>(&addr), &len)
               : ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  // On failure ip and port keep what the caller had in them.
  if (r != 0) return false;
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    // The port comes in network byte order: on a little-endian machine 8080 would otherwise read
    // as 36895.
    port = ntohs(in.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  ip = text;
  return true;
}

}  // namespace vnk::shell
