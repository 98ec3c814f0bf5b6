// The HTTP server under the loopback host. Connections wait for requests in the gate, not in
// a worker; a whole request head goes to a fixed set of command workers when it is a command,
// to a set of page workers otherwise, or, when it asks for the event stream, to a thread of
// its own, so neither pages nor open streams ever take a command's worker. A worker writes an
// answer only as far as the socket takes it at once and hands the rest to the answer sender,
// so a client that does not read holds no worker. Reading a request and writing its answer
// are bounded in time and size.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <httplib.h>

#include "answer_sender.hpp"
#include "connection.hpp"
#include "connection_gate.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::shell {

struct LoopbackLimits {
  std::size_t command_workers = 32;
  // Pages, scripts, styles and images.
  std::size_t page_workers = 16;
  // Event-stream requests served at once; the streams kept open are bounded lower, by the
  // host's EventStreams.
  std::size_t stream_threads = 96;
  std::size_t max_body = 4 * 1024 * 1024;
  std::chrono::milliseconds read_time{10'000};  // to read one request after its head
  // For the peer to take more of an answer: past it the answer is given up and the
  // connection closed; on an event stream, for each write.
  std::chrono::milliseconds write_wait{5'000};
  std::size_t max_sending = 512;                     // answers waiting for their peers
  std::size_t max_sending_bytes = 64 * 1024 * 1024;  // their bytes still to send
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
  struct WorkQueue {
    std::condition_variable cv;
    std::deque<Connection> waiting;
  };
  void handoff(Connection c);
  // One request on a worker: its answer goes on through the sender when the socket does not
  // take it whole at once.
  void serve(Connection c);
  // One request on an event stream's thread, its answer written as the client takes it.
  void serve_stream(Connection c);
  void after_answer(Connection c, AfterAnswer after);
  void worker(WorkQueue& queue);
  void start_workers(WorkQueue& queue, std::size_t count, const char* name);
  void start_stream_thread(Connection c);

  LoopbackLimits limits_;
  std::unique_ptr<ConnectionGate> gate_;
  std::unique_ptr<AnswerSender> sender_;

  std::mutex m_;
  WorkQueue commands_;
  WorkQueue pages_;
  bool shutting_down_ = false;
  std::vector<core::Thread> workers_;
  struct StreamThread {
    core::Thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<StreamThread> stream_threads_;
};

}  // namespace vnk::shell
