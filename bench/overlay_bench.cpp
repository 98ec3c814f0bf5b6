// A refresh of the overlay windows that finds the mode already applied, against its floor:
// one take of the overlay lock and one window lookup, over the same shell. Every state change
// asks for such a refresh, so it must stay as cheap as that. The shell is the tests' recording
// shell (a lock and a map per window query).
#include <filesystem>
#include <string>
#include <vector>
#include <iostream>
#include <map>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app.hpp"
#include "app_state.hpp"
#include "background.hpp"
#include "bench_app.hpp"
#include "bench_dir.hpp"
#include "bench_process.hpp"
#include "fake_desktop.hpp"
#include "fake_machine.hpp"
#include "overlay_state.hpp"
#include "overlay_windows.hpp"
#include "support/recording_shell.hpp"

namespace {

using namespace vnk;

struct Overlay {
  std::filesystem::path dir = bench::bench_dir("vnk-overlay-bench");
  app::AppState state{bench::app_folders_under(dir)};
  fixtures::RecordingShell shell;
  platform::FakeMachine fake;
  platform::Machine machine = fake.machine();
  platform::FakeDesktop desktop;
  app::App app{state, shell, [this] {
                 app::Services s{&platform::system_command_starter(), &machine};
                 s.desktop = &desktop;
                 return s;
               }()};
  // A live career: the hint is built, placed and shown once.
  Overlay() {
    *app::lock_overlay_state() = app::OverlayState{};  // process-wide: fresh for each run
    shell.native_windows = true;
    desktop.monitors = {{platform::Rect{0, 0, 1920, 1080}, true}};
    app::on_career_live_changed(app, R"({"date":"2026-08-01","live":true})");
  }
};

void BM_NoOpApplyOverlay(benchmark::State& st) {
  Overlay o;
  const std::size_t calls = o.shell.log.size();
  for (auto _ : st) app::apply_overlay(o.app);
  if (o.shell.log.size() != calls) st.SkipWithError("the refresh touched the windows");
}
BENCHMARK(BM_NoOpApplyOverlay);

void BM_LockAndLookup(benchmark::State& st) {
  Overlay o;
  for (auto _ : st) {
    std::uint64_t gen = app::lock_overlay_state()->window_gen;
    benchmark::DoNotOptimize(gen);
    benchmark::DoNotOptimize(o.shell.window_exists("overlay"));
  }
}
BENCHMARK(BM_LockAndLookup);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.time_of("BM_NoOpApplyOverlay");
  const auto floor = reporter.time_of("BM_LockAndLookup");
  if (ours && floor) {
    std::cout << fmt::format("\nno-op apply_overlay: {:.0f} ns (target under 10,000); one lock and one lookup: {:.0f} ns\n",
                             *ours, *floor)
              << fmt::format("ratio {:.2f}\n", *ours / *floor);
  }
  benchmark::Shutdown();
  return 0;
}
