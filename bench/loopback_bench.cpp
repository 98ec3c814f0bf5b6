// A command's round trip through the loopback host, on a quiet host and under a bounded flood
// (64 open event streams, 200 idle connections without a token, 20 half-sent request heads);
// the flood's time is reported as a ratio to the quiet one measured in the same run.
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>

#include "support/raw_http.hpp"
#include "vnk/core/json.hpp"
#include "vnk/shell/host.hpp"

namespace {

using namespace vnk;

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

}  // namespace

BENCHMARK_MAIN();
