/*
 * Takes accepted sockets from httplib and passes each Connection, by ownership, between the gate,
 * two work queues, stream threads and the answer sender. The listener parks a new socket in the
 * gate; the gate's callback, handoff, queues it for a worker or starts a thread, one request is
 * served, and the connection is parked again, lingers or closes. A Connection that is let go on
 * the way closes. The queues, thread lists and shutting_down_ are guarded by m_; a handler reaches
 * the state of its request through thread-locals, as one request runs on one thread.
 */
#include "loopback_server.hpp"

#include <atomic>
#include <string>
#include <utility>

#include "connection_stream.hpp"
#include "sockets.hpp"

namespace vnk::shell {
namespace {

thread_local bool t_close_after = false;
// The answer of the request a worker serves; unset on an event stream's thread.
thread_local PendingAnswer* t_answer = nullptr;

// Run once an answer's head is final: on a worker, its body goes to the pending answer, sent
// after the head as the peer takes it, rather than written by the server. A body in parts of
// a range is left to the server (its copy then waits in the pending answer).
void take_body(const httplib::Request& req, httplib::Response& res) {
  // With no pending answer, as on a stream thread, the server writes the body itself.
  if (!t_answer || req.method == "HEAD") return;
  if (!res.body.empty()) {
    t_answer->set_body(std::move(res.body));
    // A moved-from string has no promised content, so it is emptied for the server to find nothing
    // to write.
    res.body.clear();
  } else if (res.content_provider_ && !res.is_chunked_content_provider_ && res.content_length_ > 0 &&
             req.ranges.empty()) {
    // Both members are nulled as they are taken, so the response no longer runs the releaser when
    // it is destroyed.
    t_answer->set_body(std::exchange(res.content_provider_, nullptr), res.content_length_,
                       std::exchange(res.content_provider_resource_releaser_, nullptr));
    res.content_length_ = 0;
  }
}

// The listener hands each accepted socket straight to the gate, on its own thread.
class HandOverQueue final : public httplib::TaskQueue {
 public:
  // Runs inline on the listener's thread, which is fine only while the task merely parks the
  // socket: a slow one would hold up accepting.
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

LoopbackServer::LoopbackServer(LoopbackLimits limits) : limits_(limits) {
  new_task_queue = [] { return new HandOverQueue; };
  set_payload_max_length(limits_.max_body);
  set_post_routing_handler(take_body);
  gate_ = std::make_unique<ConnectionGate>(limits_.gate, [this](Connection c) { handoff(std::move(c)); });
  sender_ = std::make_unique<AnswerSender>(
      SenderLimits{limits_.write_wait, limits_.max_sending, limits_.max_sending_bytes},
      [this](Connection c, AfterAnswer after) { after_answer(std::move(c), after); });
  // Workers start last, since they use the gate and the sender.
  start_workers(commands_, limits_.command_workers, "http-worker");
  start_workers(pages_, limits_.page_workers, "http-pages");
}

void LoopbackServer::start_workers(WorkQueue& queue, std::size_t count, const char* name) {
  for (std::size_t i = 0; i < count; ++i) {
    // The queue is captured by reference: it is a member, and shut_down joins the workers before
    // members are destroyed.
    auto t = core::spawn_thread(std::string(name), core::kDefaultThreadStack, [this, &queue] { worker(queue); });
    if (!t) core::panic(t.error());
    workers_.push_back(std::move(*t));
  }
}

LoopbackServer::~LoopbackServer() { shut_down(); }

void LoopbackServer::widen_backlog() {
  if (svr_sock_ != INVALID_SOCKET) widen_listen_queue(svr_sock_, 1024);
}

void LoopbackServer::close_after_answer() { t_close_after = true; }

// Replaces httplib's own serving of the socket: the Connection owns it from here, and no request
// is read on this thread.
bool LoopbackServer::process_and_close_socket(socket_t sock) {
  prepare_connection(sock);
  gate_->park(Connection(sock));
  return true;
}

void LoopbackServer::handoff(Connection c) {
  if (asks_for_event_stream(c.pending())) {
    start_stream_thread(std::move(c));
    return;
  }
  WorkQueue& queue = asks_for_command(c.pending()) ? commands_ : pages_;
  std::lock_guard l(m_);
  // Checked under the lock that guards the push, so nothing is queued after shut_down has emptied
  // the queues.
  if (shutting_down_) return;
  queue.waiting.push_back(std::move(c));
  queue.cv.notify_one();
}

void LoopbackServer::worker(WorkQueue& queue) {
  for (;;) {
    Connection c;
    {
      std::unique_lock l(m_);
      queue.cv.wait(l, [&] { return shutting_down_ || !queue.waiting.empty(); });
      // Shutdown comes before waiting work. The lock is released before serve, so other workers
      // can take connections meanwhile.
      if (shutting_down_) return;
      c = std::move(queue.waiting.front());
      queue.waiting.pop_front();
    }
    serve(std::move(c));
  }
}

void LoopbackServer::start_stream_thread(Connection c) {
  // Held until the thread is listed, so shut_down either finds it to join or stops it from
  // starting.
  std::lock_guard l(m_);
  if (shutting_down_) return;
  // done is the last thing a stream's body sets, so this join does not wait for a request still
  // being served.
  std::erase_if(stream_threads_, [](StreamThread& s) {
    if (!s.done->load()) return false;
    s.thread.join();
    return true;
  });
  if (stream_threads_.size() >= limits_.stream_threads) return;  // refused: the connection closes
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The lambda is not mutable, so a connection captured by value would be const; through the
  // pointer it can be moved out.
  auto body = [this, done, conn = std::make_shared<Connection>(std::move(c))] {
    serve_stream(std::move(*conn));
    done->store(true);
  };
  auto t = core::spawn_thread(std::string("http-events"), core::kDefaultThreadStack, std::move(body));
  if (!t) return;  // no thread to be had: the connection closes
  stream_threads_.push_back(StreamThread{std::move(*t), done});
}

void LoopbackServer::serve(Connection c) {
  // Workers are reused: a flag left by the previous request would close this connection too.
  t_close_after = false;
  PendingAnswer answer;
  bool connection_closed = false;
  bool ok = false;
  bool failed = false;
  {
    ConnectionStream stream(c, SteadyClock::now() + limits_.read_time, limits_.gate.max_head + limits_.max_body,
                            limits_.write_wait, &answer);
    t_answer = &answer;
    // Clears the pointer even when process_request throws, as it points at a local of this call.
    struct Unset {
      ~Unset() { t_answer = nullptr; }
    } unset;
    ok = process_request(stream, false, connection_closed, nullptr);
    failed = stream.failed();
  }
  if (failed) return;
  // A handler's wish to close wins over keeping the connection, even when the request went well.
  AfterAnswer after = t_close_after                  ? AfterAnswer::Linger
                      : ok && !connection_closed ? AfterAnswer::Park
                                                 : AfterAnswer::Close;
  bool progressed = false;
  switch (answer.pump(c.fd(), progressed)) {
    case PendingAnswer::Sent::All:
      answer = PendingAnswer();  // what the answer held goes before the connection moves on
      after_answer(std::move(c), after);
      return;
    case PendingAnswer::Sent::WouldWait:
      sender_->add(std::move(c), std::move(answer), after);
      return;
    case PendingAnswer::Sent::Failed:
      return;
  }
}

// The connection then waits in the gate for its next request.
void LoopbackServer::serve_stream(Connection c) {
  t_close_after = false;
  ConnectionStream stream(c, SteadyClock::now() + limits_.read_time, limits_.gate.max_head + limits_.max_body,
                          limits_.write_wait);
  bool connection_closed = false;
  bool ok = process_request(stream, false, connection_closed, nullptr);
  if (t_close_after && !stream.failed())
    gate_->linger(std::move(c));
  else if (ok && !connection_closed && !stream.failed())
    gate_->park(std::move(c));
}

void LoopbackServer::after_answer(Connection c, AfterAnswer after) {
  // Close matches neither branch: the connection closes as c is destroyed on return.
  if (after == AfterAnswer::Park)
    gate_->park(std::move(c));
  else if (after == AfterAnswer::Linger)
    gate_->linger(std::move(c));
}

void LoopbackServer::shut_down() {
  // The gate stops first, as it is what feeds handoff.
  gate_->stop();
  sender_->stop();
  std::vector<core::Thread> workers;
  std::vector<StreamThread> streams;
  {
    std::lock_guard l(m_);
    if (shutting_down_) return;
    shutting_down_ = true;
    commands_.waiting.clear();
    pages_.waiting.clear();
    // The threads are moved out so they can be joined without m_, which a worker needs to wake and
    // leave.
    workers = std::move(workers_);
    streams = std::move(stream_threads_);
  }
  commands_.cv.notify_all();
  pages_.cv.notify_all();
  for (auto& w : workers) w.join();
  for (auto& s : streams) s.thread.join();
}

}  // namespace vnk::shell
