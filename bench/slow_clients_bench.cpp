// get_settings over the program's loopback host while clients that never read hold answers,
// against the same call on the idle host, timed in turns in the same run:
//   - idle: nothing else talks to the host (the floor);
//   - 200 clients: 200 connections, each with a small receive buffer, ask for the page's
//     script (no token needed) and never read the answer;
//   - pipelined: 40 such connections each ask for the script 12 times at once, more than the
//     system's buffers of a connection take, so that answers are still being written when the
//     calls are made.
// Each turn opens the clients afresh, makes the calls at once, then closes the clients. The
// medians of the calls' round trips and their ratios to the idle median are reported; the aim
// is within 10x.
//
// Left out: the browser (the calls are made as its engine makes them, one kept-alive
// connection); a pack, saves or a Live Editor (the app-data folder is new and empty).
//
//   vnk_slow_clients_bench [--turns=N] [--calls=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <unistd.h>

#include <fmt/format.h>

#include "support/loopback_program.hpp"
#include "support/raw_http.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Flood {
  const char* name;
  int clients = 0;
  int requests_each = 0;
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "vnk_slow_clients_bench: %s\n", why.c_str());
  std::exit(1);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Opens the flood's clients: each sends its requests for the script and never reads.
std::vector<vnk::test::RawHttp> open_flood(const Flood& f, int port) {
  std::string requests;
  for (int i = 0; i < f.requests_each; ++i)
    requests += fmt::format("GET /app.js HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port);
  std::vector<vnk::test::RawHttp> clients;
  clients.reserve(static_cast<std::size_t>(f.clients));
  for (int i = 0; i < f.clients; ++i) {
    clients.emplace_back(port, 10, 2048);
    if (!clients.back().connected() || !clients.back().send(requests)) fail("a flood client could not connect");
  }
  return clients;
}

// `calls` get_settings round trips, each timed, in milliseconds.
void timed_calls(vnk::test::LoopbackProgram& p, int calls, std::vector<double>& out) {
  for (int i = 0; i < calls; ++i) {
    const auto t0 = Clock::now();
    auto reply = p.call("get_settings");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (reply.status != 200) fail(fmt::format("get_settings answered {}: {}", reply.status, reply.body.substr(0, 200)));
    out.push_back(ms);
  }
}

int int_flag(int argc, char** argv, std::string_view name, int fallback) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a(argv[i]);
    if (a.starts_with(name) && a.size() > name.size() && a[name.size()] == '=')
      return std::atoi(std::string(a.substr(name.size() + 1)).c_str());
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = int_flag(argc, argv, "--turns", 5);
  const int calls = int_flag(argc, argv, "--calls", 20);
  const fs::path app_data = fs::temp_directory_path() / fmt::format("vnk_slow_clients_bench_{}", ::getpid());
  fs::remove_all(app_data);
  fs::create_directories(app_data);

  const Flood floods[] = {{"200 clients", 200, 1}, {"pipelined", 40, 12}};
  std::vector<double> idle;
  std::vector<std::vector<double>> flooded(std::size(floods));
  std::vector<double> worst(std::size(floods), 0);
  {
    vnk::test::LoopbackProgram p(VNK_PROGRAM, app_data, {{"VNK_PACK", ""}});
    if (!p.started()) fail("the program did not start: " + p.address());
    timed_calls(p, 3, idle);  // the connection opened, the first answers made once
    idle.clear();
    for (int turn = 0; turn < turns; ++turn) {
      timed_calls(p, calls, idle);
      for (std::size_t f = 0; f < std::size(floods); ++f) {
        auto clients = open_flood(floods[f], p.port());
        const std::size_t from = flooded[f].size();
        timed_calls(p, calls, flooded[f]);
        for (std::size_t i = from; i < flooded[f].size(); ++i) worst[f] = std::max(worst[f], flooded[f][i]);
        clients.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the host drops them
      }
    }
    p.call("exit_app");
    p.wait_exit();
  }
  fs::remove_all(app_data);

  const double idle_ms = median(idle);
  std::printf("get_settings round trip, %d turns of %d calls each, medians:\n", turns, calls);
  std::printf("  %-12s %9.3f ms\n", "idle", idle_ms);
  for (std::size_t f = 0; f < std::size(floods); ++f) {
    const double ms = median(flooded[f]);
    std::printf("  %-12s %9.3f ms  (worst %.3f ms)  ratio to idle %.2fx  [%d clients x %d requests for /app.js, never read]\n",
                floods[f].name, ms, worst[f], idle_ms > 0 ? ms / idle_ms : 0.0, floods[f].clients,
                floods[f].requests_each);
  }
  return 0;
}
