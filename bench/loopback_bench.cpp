// A command's round trip through the loopback host, on a quiet host and under a bounded flood
// (64 open event streams, 200 idle connections without a token, 20 half-sent request heads);
// the flood's time is reported as a ratio to the quiet one measured in the same run.
// A big answer (near 9 MiB of JSON, as large as a big career's analysis) through the host,
// called as the page calls, beside the floor: the same answer made and written to a plain
// socket by a bare server, read by the same client. The host's time is reported as a ratio to
// the floor's, and the bytes allocated in large blocks per call as copies of the answer (the
// floor makes two: the answer and the client's body).
#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>

#include "support/page_client.hpp"
#include "support/raw_http.hpp"
#include "vnk/core/json.hpp"
#include "vnk/shell/host.hpp"

// Bytes allocated in blocks of a MiB or more, wherever they are made in this process.
static std::atomic<std::size_t> g_large_bytes{0};

void* operator new(std::size_t size) {
  if (size >= (std::size_t{1} << 20)) g_large_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Out of line, so the compiler does not take the pair for a mismatched new and free.
[[gnu::noinline]] static void release(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace {

using namespace vnk;

// Rows shaped like a career analysis's player lists: ids, names with escapes, numbers.
const std::string& big_answer_text() {
  static const std::string text = [] {
    std::string out = R"({"players":[)";
    for (int i = 0; out.size() < 9'100'000; ++i) {
      if (i) out += ',';
      out += fmt::format(R"([{},"Nguy\u1ec5n V\u0103n {}",{},{},"Vi\u1ec7t Nam",{},{},"ST",{:.2f},"2003-04-{:02}"])", 100000 + i, i,
                         60 + i % 35, 70 + i % 25, i % 700, i % 50, 6.0 + (i % 40) / 10.0, 1 + i % 28);
    }
    return out + "]}";
  }();
  return text;
}
std::string big_answer() { return big_answer_text(); }

struct Host {
  std::unique_ptr<shell::Host> host;
  std::thread loop;
  int port = 0;
  std::string token;

  Host() {
    std::promise<std::string> announced;
    host = shell::make_http_host(
        shell::HttpHostOptions{"127.0.0.1", 0, "", [&](const std::string& a) { announced.set_value(a); }});
    shell::HostConfig config;
    config.windows = {shell::WindowSpec{.label = "main"}};
    config.on_command = [](shell::CommandCall&& call) {
      if (call.name == "big")
        call.respond(big_answer());  // made afresh, as a command makes its answer
      else
        call.respond(core::json_compact(call.args));
      return true;
    };
    loop = std::thread([this, c = std::move(config)]() mutable { host->run(std::move(c)); });
    std::string address = announced.get_future().get();
    port = std::stoi(address.substr(address.rfind(':') + 1));
    token = address.substr(address.find("#token=") + 7);
  }
  ~Host() {
    host->request_exit(0);
    loop.join();
  }
};

Host& host() {
  static Host h;
  return h;
}

double g_quiet_seconds = 0;

void round_trips(benchmark::State& state, httplib::Client& c) {
  httplib::Headers auth = {{"X-Vantora-Token", host().token}};
  for (auto _ : state) {
    auto r = c.Post("/ipc/echo", auth, R"({"x":1})", "application/json");
    if (!r || r->status != 200) state.SkipWithError("the command was not answered");
  }
}

void BM_CommandQuiet(benchmark::State& state) {
  httplib::Client c("127.0.0.1", host().port);
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);  // as browsers do
  auto start = std::chrono::steady_clock::now();
  round_trips(state, c);
  g_quiet_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_CommandQuiet)->Unit(benchmark::kMicrosecond);

void BM_CommandUnderFlood(benchmark::State& state) {
  Host& h = host();
  std::vector<test::RawHttp> flood;
  for (int i = 0; i < 64; ++i) {
    flood.emplace_back(h.port);
    flood.back().send(fmt::format("GET /events?window=w{} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Vantora-Token: {}\r\n\r\n",
                                  i % 8, h.port, h.token));
  }
  for (auto& s : flood)
    if (s.read_until(": connected").find(": connected") == std::string::npos) state.SkipWithError("a stream did not open");
  for (int i = 0; i < 200; ++i) flood.emplace_back(h.port);
  for (int i = 0; i < 20; ++i) {
    flood.emplace_back(h.port);
    flood.back().send(fmt::format("POST /ipc/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Le", h.port));
  }
  httplib::Client c("127.0.0.1", h.port);
  c.set_keep_alive(true);
  c.set_tcp_nodelay(true);  // as browsers do
  auto start = std::chrono::steady_clock::now();
  round_trips(state, c);
  double flood_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  if (g_quiet_seconds > 0) state.counters["ratio_to_quiet"] = flood_seconds / g_quiet_seconds;
}
BENCHMARK(BM_CommandUnderFlood)->Unit(benchmark::kMicrosecond);

// ---- a big answer ----

// The floor: a bare HTTP server on a plain socket that answers every request on a connection
// with the big answer, made afresh and written with blocking sends.
class BareServer {
 public:
  BareServer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { accept_loop(); });
  }
  ~BareServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }

 private:
  void accept_loop() {
    std::vector<std::jthread> connections;
    for (;;) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      connections.emplace_back([fd] { serve(fd); });
    }
  }
  // Each request: its head, then its body by Content-Length; answered in two sends.
  static void serve(int fd) {
    std::string in;
    char buffer[16 * 1024];
    for (;;) {
      std::size_t end = std::string::npos;
      std::size_t length = 0;
      for (;;) {
        end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
          auto at = in.find("Content-Length: ");
          length = at < end ? std::stoul(in.substr(at + 16)) : 0;
          if (in.size() >= end + 4 + length) break;
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          ::close(fd);
          return;
        }
        in.append(buffer, static_cast<std::size_t>(n));
      }
      in.erase(0, end + 4 + length);
      const std::string body = big_answer();
      const std::string head =
          fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n\r\n", body.size());
      if (!test::send_all(fd, head) || !test::send_all(fd, body)) {
        ::close(fd);
        return;
      }
    }
  }

  int listener_;
  int port_ = 0;
  std::thread thread_;
};

struct BigAnswerRun {
  double seconds = 0;  // per call
  double copies = 0;   // bytes allocated in large blocks per call, in answers
};
BigAnswerRun g_big_floor;

BigAnswerRun big_answer_calls(benchmark::State& state, int port, const std::string& headers) {
  test::PageClient client(port);
  const std::string body = R"({"path":"Career20260101120000"})";
  std::size_t expected = big_answer_text().size();
  auto call = [&] {
    auto a = client.post("/ipc/big", headers, body);
    if (a.status != 200 || a.body.size() != expected) state.SkipWithError("the big answer did not arrive whole");
  };
  call();  // the connection opened and the first answer's memory touched once
  BigAnswerRun run;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) call();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(state.iterations());
  const std::size_t before = g_large_bytes.load();
  call();
  run.copies = static_cast<double>(g_large_bytes.load() - before) / static_cast<double>(expected);
  state.counters["answer_MiB"] = static_cast<double>(expected) / (1024.0 * 1024.0);
  state.counters["answer_copies"] = run.copies;
  return run;
}

void BM_BigAnswerFloor(benchmark::State& state) {
  BareServer server;
  g_big_floor = big_answer_calls(state, server.port(), "");
}
BENCHMARK(BM_BigAnswerFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BigAnswerHost(benchmark::State& state) {
  const std::string headers = fmt::format("X-Vantora-Token: {}\r\nAccept-Encoding: gzip, deflate, br, zstd\r\n", host().token);
  BigAnswerRun run = big_answer_calls(state, host().port, headers);
  if (g_big_floor.seconds > 0) state.counters["ratio_to_floor"] = run.seconds / g_big_floor.seconds;
  state.counters["copies_over_floor"] = run.copies - g_big_floor.copies;
}
BENCHMARK(BM_BigAnswerHost)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
