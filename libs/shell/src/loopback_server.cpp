#include "loopback_server.hpp"

#include <atomic>
#include <string>

#include "connection_stream.hpp"
#include "sockets.hpp"

namespace vnk::shell {
namespace {

thread_local bool t_close_after = false;

// The listener hands each accepted socket straight to the gate, on its own thread.
class HandOverQueue final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

LoopbackServer::LoopbackServer(LoopbackLimits limits) : limits_(limits) {
  new_task_queue = [] { return new HandOverQueue; };
  set_payload_max_length(limits_.max_body);
  gate_ = std::make_unique<ConnectionGate>(limits_.gate, [this](Connection c) { handoff(std::move(c)); });
  for (std::size_t i = 0; i < limits_.command_workers; ++i) {
    auto t = core::spawn_thread(std::string("http-worker"), core::kDefaultThreadStack, [this] { command_worker(); });
    if (!t) core::panic(t.error());
    workers_.push_back(std::move(*t));
  }
}

LoopbackServer::~LoopbackServer() { shut_down(); }

void LoopbackServer::widen_backlog() {
  if (svr_sock_ != INVALID_SOCKET) widen_listen_queue(svr_sock_, 1024);
}

void LoopbackServer::close_after_answer() { t_close_after = true; }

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
  std::lock_guard l(m_);
  if (shutting_down_) return;
  commands_.push_back(std::move(c));
  cv_.notify_one();
}

void LoopbackServer::command_worker() {
  for (;;) {
    Connection c;
    {
      std::unique_lock l(m_);
      cv_.wait(l, [&] { return shutting_down_ || !commands_.empty(); });
      if (shutting_down_) return;
      c = std::move(commands_.front());
      commands_.pop_front();
    }
    serve(std::move(c));
  }
}

void LoopbackServer::start_stream_thread(Connection c) {
  std::lock_guard l(m_);
  if (shutting_down_) return;
  std::erase_if(stream_threads_, [](StreamThread& s) {
    if (!s.done->load()) return false;
    s.thread.join();
    return true;
  });
  if (stream_threads_.size() >= limits_.stream_threads) return;  // refused: the connection closes
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto body = [this, done, conn = std::make_shared<Connection>(std::move(c))] {
    serve(std::move(*conn));
    done->store(true);
  };
  auto t = core::spawn_thread(std::string("http-events"), core::kDefaultThreadStack, std::move(body));
  if (!t) return;  // no thread to be had: the connection closes
  stream_threads_.push_back(StreamThread{std::move(*t), done});
}

// One request on a worker; the connection then waits in the gate for its next one.
void LoopbackServer::serve(Connection c) {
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

void LoopbackServer::shut_down() {
  gate_->stop();
  std::vector<core::Thread> workers;
  std::vector<StreamThread> streams;
  {
    std::lock_guard l(m_);
    if (shutting_down_) return;
    shutting_down_ = true;
    commands_.clear();
    workers = std::move(workers_);
    streams = std::move(stream_threads_);
  }
  cv_.notify_all();
  for (auto& w : workers) w.join();
  for (auto& s : streams) s.thread.join();
}

}  // namespace vnk::shell
