// Where connections of the loopback host wait for their next request, holding no worker:
// one thread reads what they send until a whole request head is there, then hands the
// connection on. A connection that has sent no whole head within `idle` after it began to
// wait, or a head longer than `max_head`, is closed; past `max_parked` waiting connections
// the one waiting longest is closed. A connection closed after an answer that left a body
// unread lingers here for `linger` (or `linger_bytes` dropped) before it closes.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "connection.hpp"
#include "sockets.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::shell {

struct GateLimits {
  std::size_t max_parked = 512;
  std::size_t max_head = 32 * 1024;
  std::chrono::milliseconds idle{5000};
  std::chrono::milliseconds linger{1000};
  std::size_t linger_bytes = 4 * 1024 * 1024;
};

class ConnectionGate {
 public:
  using Handoff = std::function<void(Connection)>;
  ConnectionGate(GateLimits limits, Handoff handoff);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // A connection between requests; handed on at once when it holds a whole head already.
  void park(Connection c);
  // A connection to close after its answer was sent; see GateLimits.
  void linger(Connection c);
  // Ends the gate's thread and closes every waiting connection.
  void stop();

 private:
  void run();
  void enqueue(Connection c);
  // Reads what the connection sent; false when it is to be closed.
  bool receive(Connection& c) const;
  // Reads and drops what a lingering connection sent; false when it is to be closed.
  bool drain(Connection& c) const;
  SteadyClock::time_point deadline(const Connection& c) const;
  int wait_ms(const std::vector<Connection>& parked) const;

  GateLimits limits_;
  Handoff handoff_;
  Inbox<Connection> incoming_;
  std::optional<core::Thread> thread_;
};

}  // namespace vnk::shell
