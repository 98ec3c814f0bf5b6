// The pack import at real scale: a 2 GiB multi-volume RAR5 set of random-ish mod files (a
// smaller one when VNK_IMPORT_BENCH_MIB names its size), made once by `rar` with its default
// compression and kept in a scratch folder outside the repository, extracted through the
// import_rar command, by `rar x` and by `unrar x` in the same run. A summary after the
// benchmarks gives the median times of the three, taken in turns, the import's ratio to each,
// the densest second of progress events and the peak memory of this process.
#include "bench_app.hpp"
#include "bench_dir.hpp"
#include "bench_process.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "program/commands.hpp"
#include "support/recording_shell.hpp"
#include "vnk/core/files.hpp"
#include "program/program_machine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vnk;

constexpr std::uint64_t kMiB = 1024 * 1024;

// The set's size: 2 GiB, or the MiB VNK_IMPORT_BENCH_MIB names (at least 64) on a machine
// that cannot take 2 GiB in reasonable time.
std::uint64_t mod_bytes() {
  const char* mib = std::getenv("VNK_IMPORT_BENCH_MIB");
  const std::uint64_t n = mib && *mib ? std::strtoull(mib, nullptr, 10) : 2048;
  return std::max<std::uint64_t>(n, 64) * kMiB;
}
const std::uint64_t kModBytes = mod_bytes();
constexpr int kModFiles = 64;
const std::string kPackName = "Bench Pack FC27";

fs::path bench_root() { return vnk::bench::bench_dir("vnk_import_bench"); }

// A mod file that compresses somewhat, as real ones do: each 64 KiB block holds 48 KiB of a
// xorshift stream and 16 KiB of a repeated record, stamped with the file and block number.
void write_mod_file(const fs::path& path, std::uint64_t size, std::uint32_t file_no) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(64 * 1024);
  std::uint64_t x = 0x9E3779B97F4A7C15ULL ^ file_no;
  for (std::uint64_t done = 0, n = 0; done < size; ++n, done += block.size()) {
    for (std::size_t i = 0; i < 48 * 1024; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::memcpy(block.data() + i, &x, 8);
    }
    for (std::size_t i = 48 * 1024; i < block.size(); ++i) block[i] = "player_attributes;"[i % 18];
    const std::uint64_t stamp = (static_cast<std::uint64_t>(file_no) << 32) | n;
    std::memcpy(block.data(), &stamp, sizeof stamp);
    out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - done)));
  }
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Fixture {
  fs::path dir = bench_root();
  fs::path first_volume;
  fs::path out;
  fixtures::RecordingShell shell;
  app::AppState state{bench::app_folders_under(dir / "appdata")};
  app::ProgramMachine machine;
  app::App app{state, shell, app::Services{.machine = &machine.machine()}};
  std::vector<std::chrono::steady_clock::time_point> events;
  std::mutex events_m;

  Fixture() {
    const fs::path set = dir / "set";
    first_volume = set / (kPackName + ".part1.rar");
    // The set is kept between runs of the same size.
    const fs::path complete = set / fmt::format("complete_{}", kModBytes / kMiB);
    if (!fs::exists(complete)) {
      fs::remove_all(dir);
      const fs::path mods = dir / "src" / kPackName / "Main" / "mm" / "mod_cua_bo" / "B1";
      fs::create_directories(mods);
      fs::create_directories(set);
      (void)core::write_file(dir / "src" / kPackName / "Main" / "mm" / "FIFA Mod Manager.exe", "MZ");
      (void)core::write_file(dir / "src" / kPackName / "Main" / "mm" / "ma_goi.txt", "B1\n");
      for (int i = 0; i < kModFiles; ++i)
        write_mod_file(mods / fmt::format("mod{:02}.fifamod", i), kModBytes / kModFiles, static_cast<std::uint32_t>(i));
      // Volumes of 500 MiB, a quarter of a smaller set: always several.
      const std::uint64_t volume_mib = std::min<std::uint64_t>(500, kModBytes / kMiB / 4);
      std::cerr << fmt::format("making the RAR set with rar (default compression, {} MiB volumes)...\n", volume_mib);
      if (!bench::run_program({"rar", "a", "-ma5", "-idq", "-y", fmt::format("-v{}m", volume_mib),
                               (set / (kPackName + ".rar")).string(), kPackName},
                                    true, dir / "src"))
        throw std::runtime_error("rar failed");
      fs::remove_all(dir / "src");
      (void)core::write_file(complete, "");
    }
    out = dir / "out";
    shell.listen("import-progress", [this](const std::string&) {
      std::lock_guard l(events_m);
      events.push_back(std::chrono::steady_clock::now());
    });
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::remove_all(dir / "appdata", ec);
  }
  void clear_output() {
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    ::sync();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The most progress events that fell within one second.
std::size_t densest_second(const std::vector<std::chrono::steady_clock::time_point>& times) {
  std::size_t best = 0;
  for (std::size_t i = 0, j = 0; j < times.size(); ++j) {
    while (times[j] - times[i] >= std::chrono::seconds(1)) ++i;
    best = std::max(best, j - i + 1);
  }
  return best;
}

std::size_t g_densest = 0;
std::size_t g_events = 0;
std::vector<double> g_import_ms;
std::vector<double> g_rar_x_ms;
std::vector<double> g_unrar_x_ms;

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// One import_rar call through the command table; false when it fails.
bool run_import(Fixture& f) {
  f.state.import_running = false;
  {
    std::lock_guard l(f.events_m);
    f.events.clear();
  }
  auto done = std::make_shared<std::promise<app::Answer>>();
  auto answer = done->get_future();
  app::app_invoke_handler(f.app, shell::CommandCall{"import_rar",
                                                    {{"path", f.first_volume.string()}, {"destParent", f.out.string()}},
                                                    "main",
                                                    [done](app::Answer a) { done->set_value(std::move(a)); }});
  const app::Answer a = answer.get();
  if (!a) std::cerr << a.error() << "\n";
  std::lock_guard l(f.events_m);
  // The report after the move is sent whatever the time since the one before.
  if (!f.events.empty()) f.events.pop_back();
  g_densest = std::max(g_densest, densest_second(f.events));
  g_events = f.events.size() + 1;
  return a.has_value();
}

// `rar x` or `unrar x` of the set; false when it fails.
bool run_extractor(Fixture& f, const std::string& program) {
  return bench::run_program({program, "x", "-idq", "-y", f.first_volume.string(), f.out.string() + "/"});
}

// The import, `rar x` and `unrar x` in turns, the one that goes first rotating, so that all
// meet the same machine load and page cache. The iteration time is the import's.
void BM_ImportAgainstRarX(benchmark::State& state) {
  Fixture& f = fixture();
  int first = 0;
  for (auto _ : state) {
    double import_ms = 0;
    for (int turn = 0; turn < 3; ++turn) {
      const int who = (first + turn) % 3;  // 0 the import, 1 rar x, 2 unrar x
      f.clear_output();
      const auto t0 = Clock::now();
      const bool ok = who == 0 ? run_import(f) : run_extractor(f, who == 1 ? "rar" : "unrar");
      if (!ok) state.SkipWithError(who == 0 ? "import failed" : who == 1 ? "rar x failed" : "unrar x failed");
      std::vector<double>& times = who == 0 ? g_import_ms : who == 1 ? g_rar_x_ms : g_unrar_x_ms;
      times.push_back(ms_since(t0));
      if (who == 0) import_ms = times.back();
    }
    first = (first + 1) % 3;
    state.SetIterationTime(import_ms / 1000.0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kModBytes));
}

BENCHMARK(BM_ImportAgainstRarX)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();

// The peak resident memory of this process, in KiB.
std::uint64_t peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::strtoull(line.c_str() + 6, nullptr, 10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (!g_import_ms.empty() && !g_rar_x_ms.empty() && !g_unrar_x_ms.empty()) {
    std::string turns;
    for (std::size_t i = 0; i < std::min({g_import_ms.size(), g_rar_x_ms.size(), g_unrar_x_ms.size()}); ++i)
      turns += fmt::format("{}{:.0f}/{:.0f}/{:.0f}", i ? ", " : "", g_import_ms[i], g_rar_x_ms[i], g_unrar_x_ms[i]);
    const double ours = bench::median(g_import_ms), rar = bench::median(g_rar_x_ms), unrar = bench::median(g_unrar_x_ms);
    std::cout << fmt::format("\nimport_rar of the {} MiB set: median {:.0f} ms; of the same set rar x: median {:.0f} ms, "
                             "unrar x: median {:.0f} ms\n",
                             kModBytes / kMiB, ours, rar, unrar)
              << fmt::format("ratio to rar x {:.2f}, to unrar x {:.2f} (target at most 1.15); import/rar x/unrar x per turn (ms): {}\n",
                             ours / rar, ours / unrar, turns)
              << fmt::format("import-progress events: {} in the last import, at most {} within one second before the final one (target 10)\n",
                             g_events, g_densest)
              << fmt::format("peak resident memory of this process: {} MiB\n", peak_rss_kib() / 1024);
  }
  benchmark::Shutdown();
  return 0;
}
