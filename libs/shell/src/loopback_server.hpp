// The HTTP server under the loopback host. Connections wait for requests in the gate, not in
// a worker; a whole request head goes to a fixed set of command workers, or, when it asks
// for the event stream, to a thread of its own, so open streams never take a command's
// worker. Reading a request and writing its answer are bounded in time and size.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <httplib.h>

#include "connection.hpp"
#include "connection_gate.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::shell {

struct LoopbackLimits {
  std::size_t command_workers = 32;
  // Event-stream requests served at once; the streams kept open are bounded lower, by the
  // host's EventStreams.
  std::size_t stream_threads = 96;
  std::size_t max_body = 4 * 1024 * 1024;
  std::chrono::milliseconds read_time{10'000};  // to read one request after its head
  std::chrono::milliseconds write_wait{5'000};  // for the peer to take more of an answer
  GateLimits gate;
};

class LoopbackServer final : public httplib::Server {
 public:
  explicit LoopbackServer(LoopbackLimits limits = {});
  ~LoopbackServer() override;

  LoopbackLimits limits() const { return limits_; }
  // Once bound: lets many connections wait to be accepted, so a burst of them is not dropped
  // (a dropped connection retries only after a second).
  void widen_backlog();
  // Called by a handler: the connection closes after this answer (a body left unread).
  static void close_after_answer();
  // Ends the workers, the stream threads and the gate; after stop() and the listener's end.
  void shut_down();

 private:
  bool process_and_close_socket(socket_t sock) override;
  void handoff(Connection c);
  void serve(Connection c);
  void command_worker();
  void start_stream_thread(Connection c);

  LoopbackLimits limits_;
  std::unique_ptr<ConnectionGate> gate_;

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Connection> commands_;
  bool shutting_down_ = false;
  std::vector<core::Thread> workers_;
  struct StreamThread {
    core::Thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<StreamThread> stream_threads_;
};

}  // namespace vnk::shell
