/*
 * One thread polls the waiting sockets together with the inbox's handle, through which park() and
 * linger() bring it new connections. Each round it takes these in, drops what is over the count or
 * past its deadline, waits, and reads from the sockets that reported something. A connection
 * neither handed on nor moved into the next round's list is closed when the old list is replaced.
 */
#include "connection_gate.hpp"

#include <algorithm>

namespace vnk::shell {

ConnectionGate::ConnectionGate(GateLimits limits, Handoff handoff)
    : limits_(limits), handoff_(std::move(handoff)) {
  auto t = core::spawn_thread(std::string("http-gate"), core::kDefaultThreadStack, [this] { run(); });
  if (!t) core::panic(t.error());
  thread_.emplace(std::move(*t));
}

ConnectionGate::~ConnectionGate() { stop(); }

void ConnectionGate::park(Connection c) {
  // Bytes already taken off the socket are not reported by poll again, so a whole head left in
  // pending would sit here until the deadline. The handoff runs on the caller's thread here, on
  // the gate's thread in run().
  if (holds_request_head(c.pending())) {
    handoff_(std::move(c));
    return;
  }
  c.mark_parked();
  enqueue(std::move(c));
}

void ConnectionGate::linger(Connection c) {
  c.start_lingering();
  enqueue(std::move(c));
}

void ConnectionGate::enqueue(Connection c) {
  incoming_.push(std::move(c));  // once stopped, `c` is closed here
}

void ConnectionGate::stop() {
  // The call that closes the inbox also joins the thread, so it must not come from a handoff
  // running on that thread.
  if (!incoming_.close()) return;
  if (thread_ && thread_->joinable()) thread_->join();
  incoming_.clear();
}

bool ConnectionGate::receive(Connection& c) const {
  char buffer[16 * 1024];
  for (;;) {
    std::ptrdiff_t n = receive_now(c.fd(), buffer, sizeof buffer);
    if (n > 0) {
      c.pending().append(buffer, static_cast<std::size_t>(n));
      // The body, if any, is read by the request's worker, within its bounds.
      if (holds_request_head(c.pending())) return true;
      // Tested after the head, so body bytes that arrived along with a complete head do not count
      // against the bound.
      if (c.pending().size() > limits_.max_head) return false;
      continue;
    }
    // kWouldWait means the socket is emptied but still open; the peer's end or a failure answers
    // false.
    return n == kWouldWait;
  }
}

bool ConnectionGate::drain(Connection& c) const {
  char buffer[16 * 1024];
  for (;;) {
    std::ptrdiff_t n = receive_now(c.fd(), buffer, sizeof buffer);
    if (n > 0) {
      c.discarded() += static_cast<std::size_t>(n);
      if (c.discarded() > limits_.linger_bytes) return false;
      continue;
    }
    return n == kWouldWait;
  }
}

SteadyClock::time_point ConnectionGate::deadline(const Connection& c) const {
  return c.parked_at() + (c.lingering() ? limits_.linger : limits_.idle);
}

int ConnectionGate::wait_ms(const std::vector<Connection>& parked) const {
  if (parked.empty()) return -1;
  auto first = SteadyClock::time_point::max();
  for (const auto& c : parked) first = std::min(first, deadline(c));
  // Rounded up: 0.4 ms cut to 0 would make poll return before the deadline and the loop spin until
  // it passes.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(first - SteadyClock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

void ConnectionGate::run() {
  std::vector<Connection> parked;  // longest waiting first
  std::vector<pollfd> fds;
  for (;;) {
    if (incoming_.closed()) return;  // `parked` closes its connections
    incoming_.take(parked);
    // The longest waiting stand in front: with a bound of 512 and 515 connections, the first three
    // are closed.
    if (parked.size() > limits_.max_parked)
      parked.erase(parked.begin(), parked.begin() + static_cast<std::ptrdiff_t>(parked.size() - limits_.max_parked));
    auto now = SteadyClock::now();
    std::erase_if(parked, [&](const Connection& c) { return deadline(c) <= now; });

    fds.assign(1, pollfd{incoming_.handle(), POLLIN, 0});
    // The inbox has slot 0, so parked[i] belongs to fds[i + 1]; `parked` must not change before
    // the loop below has read the results.
    for (const auto& c : parked) fds.push_back(pollfd{c.fd(), POLLIN, 0});
    if (!wait_sockets(fds.data(), fds.size(), wait_ms(parked))) core::panic("poll failed in the gate");

    std::vector<Connection> still;
    for (std::size_t i = 0; i < parked.size(); ++i) {
      Connection& c = parked[i];
      if (fds[i + 1].revents == 0) {
        still.push_back(std::move(c));
      } else if (c.lingering()) {
        if (drain(c)) still.push_back(std::move(c));
      } else {
        bool open = receive(c);
        // receive() answers true both for a whole head and for an emptied socket; the pending
        // bytes tell the two apart.
        if (holds_request_head(c.pending()))
          handoff_(std::move(c));
        else if (open)
          still.push_back(std::move(c));
      }
      // Dropped here: closed by the peer, failed, over a bound.
    }
    parked = std::move(still);
  }
}

}  // namespace vnk::shell
