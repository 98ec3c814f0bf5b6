// A refresh of the overlay windows that finds the mode already applied, against its floor:
// one take of the overlay lock and one window lookup, over the same shell. Every state change
// asks for such a refresh, so it must stay as cheap as that. The shell is the tests' recording
// shell (a lock and a map per window query).
//
// The panel's data: the overlay_snapshot command's body on a real-scale career in the game's
// settings folder (a payload near 18 MiB and a squad file of the whole squad database, the
// career in its fourth season), with the machine's own process list for the live data, against
// two floors of the same run: the save and the squad file's names read alone, which every call
// must do, and the analyze_save command's body on the same save, which the panel's data must
// not exceed by more than 15 %.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "program/background.hpp"
#include "bench_app.hpp"
#include "bench_dir.hpp"
#include "bench_process.hpp"
#include "bench_save.hpp"
#include "program/commands.hpp"
#include "fake_desktop.hpp"
#include "fake_machine.hpp"
#include "overlay/overlay_state.hpp"
#include "overlay/overlay_windows.hpp"
#include "support/recording_shell.hpp"
#include "support/synthetic_save.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"
#include "program/program_machine.hpp"

namespace {

using namespace vnk;
namespace fs = std::filesystem;

struct Overlay {
  std::filesystem::path dir = bench::bench_dir("vnk-overlay-bench");
  app::AppState state{bench::app_folders_under(dir)};
  fixtures::RecordingShell shell;
  platform::FakeMachine fake;
  platform::Machine machine = fake.machine();
  platform::FakeDesktop desktop;
  // The hint's timer (the fake machine's) never fires: it would outlive this record.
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

// ---- the panel's data ----

struct Career {
  fs::path root;  // LOCALAPPDATA
  fs::path save;
  fs::path squad;
};

Career career_in(const fs::path& root) {
  const fs::path settings = root / "EA SPORTS FC 27" / "settings";
  return {root, settings / "CmMgrC20260715", settings / "Squads20260715"};
}

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "overlay bench: " << what << "\n";
  std::exit(1);
}

// Child mode: writes the career below `root`.
int make_career_child(const fs::path& root) {
  const test::SyntheticSave s = test::make_synthetic_save(save::embedded_file("data/meta.json"), bench::real_scale_career());
  const Career c = career_in(root);
  bool ok = core::create_dirs(c.save.parent_path()).has_value();
  ok = ok && core::write_file(c.save, s.save).has_value();
  ok = ok && core::write_file(c.squad, s.squad_files.at(0)).has_value();
  return ok ? 0 : 1;
}

// The career's folder once made; removed at the end.
std::optional<fs::path> career_root;

// The career is written by a child process, so that this process's heap holds nothing of the
// generator's work.
const Career& career() {
  static const Career c = [] {
    const fs::path root = bench::bench_dir(fmt::format("vnk-overlay-career-{}", ::getpid()));
    fs::create_directories(root);
    career_root = root;
    if (!bench::run_self({"--make-career", root.string()})) fail("the career could not be made");
    return career_in(root);
  }();
  return c;
}

// The program's state over the career's LOCALAPPDATA, with the machine's own facilities.
struct Program {
  app::AppState state{bench::app_folders_under(career().root)};
  fixtures::RecordingShell shell;
  app::ProgramMachine machine;
  app::App app{state, shell, app::Services{.machine = &machine.machine()}};
};

void BM_OverlaySnapshot(benchmark::State& st) {
  Program p;
  std::size_t size = 0;
  for (auto _ : st) {
    auto answer = app::cmd_overlay_snapshot(p.app, core::Json::object());
    if (!answer) fail(answer.error());
    benchmark::DoNotOptimize(size = answer->size());
  }
  st.counters["answer_KiB"] = static_cast<double>(size) / 1024.0;
}
BENCHMARK(BM_OverlaySnapshot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AnalyzeSaveCommand(benchmark::State& st) {
  Program p;
  const core::Json args{{"path", core::path_text(career().save)}};
  for (auto _ : st) {
    auto answer = app::cmd_analyze_save(p.app, args);
    if (!answer) fail(answer.error());
    benchmark::DoNotOptimize(answer->size());
  }
}
BENCHMARK(BM_AnalyzeSaveCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveAndNamesRead(benchmark::State& st) {
  const Career& c = career();
  for (auto _ : st) {
    auto s = save::read_career_save(c.save, core::GameEdition::Fc27);
    if (!s) fail(s.error().message());
    save::NameResolver names = save::new_name_resolver(core::GameEdition::Fc27);
    benchmark::DoNotOptimize(save::read_squad_file_names(names, c.squad, core::GameEdition::Fc27).has_value());
  }
}
BENCHMARK(BM_SaveAndNamesRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void print_ratios(const bench::RecordingReporter& reporter) {
  const auto ours = reporter.time_of("BM_NoOpApplyOverlay");
  const auto floor = reporter.time_of("BM_LockAndLookup");
  if (ours && floor) {
    std::cout << fmt::format("\nno-op apply_overlay: {:.0f} ns (target under 10,000); one lock and one lookup: {:.0f} ns\n",
                             *ours, *floor)
              << fmt::format("ratio {:.2f}\n", *ours / *floor);
  }
  const auto snapshot = reporter.time_of("BM_OverlaySnapshot");
  const auto analyze = reporter.time_of("BM_AnalyzeSaveCommand");
  const auto read = reporter.time_of("BM_SaveAndNamesRead");
  if (snapshot && analyze && read) {
    std::cout << fmt::format("\noverlay_snapshot: {:.1f} ms; the save and its names read alone: {:.1f} ms; ratio {:.2f}\n",
                             *snapshot, *read, *snapshot / *read)
              << fmt::format("analyze_save: {:.1f} ms; overlay_snapshot over analyze_save {:.2f} (target at most 1.15)\n",
                             *analyze, *snapshot / *analyze);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--make-career") return make_career_child(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  benchmark::Shutdown();
  std::error_code ec;
  if (career_root) fs::remove_all(*career_root, ec);
  return 0;
}
