// One tick of the overlay watcher that searches for the game (the process list, the state
// update, the foreground query of the system's desktop), against one listing of the system's
// processes alone. The two are timed in turns; the summary gives the ratio of the medians.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "program/app_state.hpp"
#include "bench_app.hpp"
#include "bench_dir.hpp"
#include "overlay/game_watch.hpp"
#include "program/headless_shell.hpp"
#include "overlay/overlay_state.hpp"
#include "program/program_machine.hpp"

namespace {

using namespace vnk;
using Clock = std::chrono::steady_clock;

struct Watcher {
  std::filesystem::path dir = bench::bench_dir("vnk_overlay_watch_bench");
  app::AppState state{bench::app_folders_under(dir)};
  app::HeadlessShell shell;
  app::ProgramMachine machine;
  app::App app{state, shell, app::Services{.machine = &machine.machine()}};
  app::OverlayWatch watch;
  Watcher() { app::lock_overlay_state()->threads_started = true; }
  ~Watcher() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void tick() {
    watch.seconds_since_search = 3;  // every tick searches
    benchmark::DoNotOptimize(app::overlay_watch_tick(watch, app, static_cast<std::uint32_t>(::getpid())));
  }
};

std::size_t list_processes() { return platform::system_process_list().processes().size(); }

void BM_WatchTickWithSearch(benchmark::State& state) {
  Watcher w;
  for (auto _ : state) w.tick();
}

void BM_ProcessListing(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(list_processes());
}

BENCHMARK(BM_WatchTickWithSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessListing)->Unit(benchmark::kMicrosecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Both in turns, 200 times each.
void summary() {
  Watcher w;
  std::vector<double> tick, listing;
  for (int i = 0; i < 200; ++i) {
    auto t0 = Clock::now();
    w.tick();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(list_processes());
    auto t2 = Clock::now();
    tick.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    listing.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double a = median(tick), b = median(listing);
  std::cout << fmt::format("\nwatcher tick with its search: {:.0f} µs; process listing alone: {:.0f} µs ({} processes)\n",
                           a, b, list_processes())
            << fmt::format("ratio {:.2f} (target at most 1.5)\n", a / b);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  summary();
  benchmark::Shutdown();
  return 0;
}
