// One client connection of the loopback host between requests: its socket and the bytes
// received that no request has taken yet.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "sockets.hpp"

namespace vnk::shell {

using SteadyClock = std::chrono::steady_clock;

class Connection {
 public:
  Connection() = default;
  explicit Connection(SocketHandle fd) : fd_(fd), parked_at_(SteadyClock::now()) {}
  Connection(Connection&& o) noexcept
      : fd_(std::exchange(o.fd_, kNoSocket)),
        pending_(std::move(o.pending_)),
        parked_at_(o.parked_at_),
        lingering_(o.lingering_),
        discarded_(o.discarded_) {}
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  SocketHandle fd() const { return fd_; }
  bool is_open() const { return fd_ != kNoSocket; }
  void close();

  // Received bytes not yet read by a request.
  std::string& pending() { return pending_; }
  // When the connection last began to wait for a request.
  SteadyClock::time_point parked_at() const { return parked_at_; }
  void mark_parked() { parked_at_ = SteadyClock::now(); }

  // After an answer that left a body unread: the sending side is shut, and what the peer
  // still sends is read and dropped for a while, so that the peer reads the answer before
  // the connection closes.
  void start_lingering();
  bool lingering() const { return lingering_; }
  std::size_t& discarded() { return discarded_; }

 private:
  SocketHandle fd_ = kNoSocket;
  std::string pending_;
  SteadyClock::time_point parked_at_{};
  bool lingering_ = false;
  std::size_t discarded_ = 0;
};

// Whether `bytes` hold a whole request head (request line and headers, up to the blank line).
bool holds_request_head(std::string_view bytes);
// Whether the head in `bytes` asks for the event stream (GET /events).
bool asks_for_event_stream(std::string_view bytes);
// Whether the head in `bytes` is a command (POST /ipc/...).
bool asks_for_command(std::string_view bytes);

}  // namespace vnk::shell
