// The socket calls of the loopback server, the same on both systems: a socket handle, reads
// and writes that never wait, waiting on several sockets, and a wake-up the gate can wait on
// beside its connections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace vnk::shell {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline constexpr SocketHandle kNoSocket = INVALID_SOCKET;
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
#endif

void close_socket(SocketHandle s);
// Ends the sending side; what the peer sends can still be read.
void shut_sending(SocketHandle s);
// An accepted connection: answers go out at once, not held back waiting for the peer's
// acknowledgement, and reads and writes on it never block.
void prepare_connection(SocketHandle s);
void widen_listen_queue(SocketHandle listener, int backlog);

// What a read or write that does not wait did.
inline constexpr std::ptrdiff_t kWouldWait = -1;  // nothing to read, or no room to write
inline constexpr std::ptrdiff_t kSocketFailed = -2;
// Bytes read (0: the peer closed), or kWouldWait, or kSocketFailed.
std::ptrdiff_t receive_now(SocketHandle s, char* buffer, std::size_t size);
// Bytes written, or kWouldWait, or kSocketFailed.
std::ptrdiff_t send_now(SocketHandle s, const char* buffer, std::size_t size);

// poll(2) on both systems; false when the wait itself failed (an interruption is no failure:
// the call then answers true with nothing ready).
bool wait_sockets(pollfd* fds, std::size_t count, int timeout_ms);

// The address of either end of a connection as text and port; false when it is unknown.
bool socket_address(SocketHandle s, bool peer, std::string& ip, int& port);

// A handle the gate's wait wakes on when another thread calls wake().
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  SocketHandle handle() const { return read_end_; }
  void wake();
  // Takes every pending wake-up, so the next wait blocks again.
  void drain();

 private:
  SocketHandle read_end_ = kNoSocket;
};

// Items handed to a thread that waits on sockets: `push` wakes it (it polls `handle()`), `take`
// moves what came. Once closed, nothing more is taken in.
template <class T>
class Inbox {
 public:
  SocketHandle handle() const { return waker_.handle(); }
  // False once closed: the item is dropped.
  bool push(T item) {
    {
      std::lock_guard l(m_);
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    waker_.wake();
    return true;
  }
  // True for the call that closed it.
  bool close() {
    {
      std::lock_guard l(m_);
      if (closed_) return false;
      closed_ = true;
    }
    waker_.wake();
    return true;
  }
  bool closed() {
    std::lock_guard l(m_);
    return closed_;
  }
  void take(std::vector<T>& out) {
    waker_.drain();
    std::lock_guard l(m_);
    for (auto& item : items_) out.push_back(std::move(item));
    items_.clear();
  }
  void clear() {
    std::lock_guard l(m_);
    items_.clear();
  }

 private:
  Waker waker_;
  std::mutex m_;
  std::vector<T> items_;
  bool closed_ = false;
};

}  // namespace vnk::shell
