// The analyze_save command on a realistic synthetic career (a payload near 18 MiB, 20,000
// players of 152 fields, 25,000 team links, 700 teams in 50 leagues, generated players,
// growth, awards, coefficients, and the season sections: about 20,000 statistics lines,
// 6,000 team slots and the season's fixtures) against reading and decoding the same files
// alone. After the benchmarks a summary gives the ratio, the answer's size, the time to
// serialise it, what the season summary adds, and the peak memory of one whole command,
// measured in a fresh child process.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "analyze.hpp"
#include "app_state.hpp"
#include "bench_app.hpp"
#include "bench_process.hpp"
#include "bench_save.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/analysis_json.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vnk;

struct Fixture {
  fs::path root;  // LOCALAPPDATA
  fs::path save;
  fs::path squad;
  fs::path without_season;  // the same career without its season section, outside the settings
  std::size_t payload_size = 0;
  std::size_t statistics_lines = 0;  // used records of the season's statistics table
};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "analyze bench: " << what << "\n";
  std::exit(1);
}

test::SyntheticSaveOptions fixture_options() { return bench::real_scale_career(); }

Fixture fixture_in(const fs::path& root) {
  Fixture f;
  f.root = root;
  const fs::path settings = root / "EA SPORTS FC 27" / "settings";
  f.save = settings / "CmMgrC20260715";
  f.squad = settings / "Squads20260715";
  f.without_season = root / "CmMgrC_without_season";
  return f;
}

// Child mode: writes the fixture's files, the payload size and the statistics lines below
// `root`.
int make_fixture_child(const fs::path& root) {
  test::SyntheticSaveOptions o = fixture_options();
  const test::SyntheticSave s = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  o.mecf = false;
  const test::SyntheticSave bare = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  const Fixture f = fixture_in(root);
  bool ok = core::create_dirs(f.save.parent_path()).has_value();
  ok = ok && core::write_file(f.save, s.save).has_value();
  ok = ok && core::write_file(f.squad, s.squad_files.at(0)).has_value();
  ok = ok && core::write_file(f.without_season, bare.save).has_value();
  const std::string sizes = fmt::format("{} {}", s.payload_size, s.season.used_lines);
  ok = ok && core::write_file(root / "payload_size.txt", sizes).has_value();
  return ok ? 0 : 1;
}

// The fixture is made by a child process, so that this process's heap holds nothing of the
// generator's work when the command is timed.
Fixture make_fixture() {
  const fs::path root = fs::temp_directory_path() / fmt::format("vnk_analyze_bench_{}", ::getpid());
  fs::create_directories(root);
  if (!bench::run_self({"--make-fixture", root.string()})) fail("the fixture could not be made");
  Fixture f = fixture_in(root);
  auto sizes = core::read_file(root / "payload_size.txt");
  if (!sizes) fail(sizes.error());
  std::istringstream in(*sizes);
  in >> f.payload_size >> f.statistics_lines;
  return f;
}

Fixture& fixture() {
  static Fixture f = make_fixture();
  return f;
}

// The embedded tables, loaded once per process: not part of one command's work.
void warm_embedded(const fs::path& save) {
  if (!save::read_career_save(save, true)) fail("the fixture cannot be read");
  (void)save::new_name_resolver(true);
}

// What the command does: the analysis and its answer as JSON text.
std::size_t whole_command(app::AppState& state, const Fixture& f) {
  auto result = app::analyze_career_save(state, app::Services{}, core::path_text(f.save));
  if (!result) fail(result.error());
  return app::save_analysis_text(*result).size();
}

// Reading and decoding alone: the save and the squad file the command reads.
std::size_t read_and_decode(const Fixture& f) {
  auto save = save::read_career_save(f.save, true);
  if (!save) fail(save.error().message());
  save::NameResolver names = save::new_name_resolver(true);
  if (auto ok = save::read_squad_file_names(names, f.squad, true); !ok) fail(ok.error().message());
  return save->decompressed_len + names.edited.size();
}

void BM_AnalyzeSaveCommand(benchmark::State& st) {
  const Fixture& f = fixture();
  warm_embedded(f.save);
  app::AppState state{bench::app_folders_under(f.root)};
  std::size_t size = 0;
  for (auto _ : st) benchmark::DoNotOptimize(size = whole_command(state, f));
  st.counters["answer_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}

void BM_ReadAndDecode(benchmark::State& st) {
  const Fixture& f = fixture();
  warm_embedded(f.save);
  for (auto _ : st) benchmark::DoNotOptimize(read_and_decode(f));
  st.counters["payload_MiB"] = static_cast<double>(f.payload_size) / (1024.0 * 1024.0);
}

// The loaded save and its names, for the benchmarks of the later stages alone.
struct Loaded {
  save::CareerSave save;
  save::CareerSave without_season;
  save::NameResolver names;
  app::SaveAnalysis result;
};
const Loaded& loaded() {
  static const Loaded l = [] {
    warm_embedded(fixture().save);
    Loaded out;
    auto s = save::read_career_save(fixture().save, true);
    if (!s) fail(s.error().message());
    out.save = std::move(*s);
    auto bare = save::read_career_save(fixture().without_season, true);
    if (!bare) fail(bare.error().message());
    out.without_season = std::move(*bare);
    out.names = save::new_name_resolver(true);
    (void)save::read_squad_file_names(out.names, fixture().squad, true);
    out.result.analysis = save::run_save_analysis(out.save, out.names, {});
    return out;
  }();
  return l;
}

void BM_AnalysisPasses(benchmark::State& st) {
  const Loaded& l = loaded();
  for (auto _ : st) benchmark::DoNotOptimize(save::run_save_analysis(l.save, l.names, {}).directory.size());
}

// The same passes on the career without its season section: the difference is what the
// season summary costs.
void BM_AnalysisPassesWithoutSeason(benchmark::State& st) {
  const Loaded& l = loaded();
  for (auto _ : st) benchmark::DoNotOptimize(save::run_save_analysis(l.without_season, l.names, {}).directory.size());
}

void BM_SerialiseAnswer(benchmark::State& st) {
  const Loaded& l = loaded();
  for (auto _ : st) benchmark::DoNotOptimize(app::save_analysis_text(l.result).size());
}

BENCHMARK(BM_AnalyzeSaveCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AnalysisPasses)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AnalysisPassesWithoutSeason)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SerialiseAnswer)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Child mode: one whole command (or the reading alone) in a fresh process; writes
// "<peak KiB> <baseline KiB> <ms> <answer bytes>" to `out`.
int cold_child(const fs::path& root, const fs::path& out, bool read_only) {
  const Fixture f = fixture_in(root);
  warm_embedded(f.save);
  app::AppState state{bench::app_folders_under(root)};
  const std::size_t baseline = bench::status_kib("VmRSS:");
  bench::reset_peak_memory();
  const auto start = std::chrono::steady_clock::now();
  const std::size_t size = read_only ? read_and_decode(f) : whole_command(state, f);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::ofstream(out) << bench::status_kib("VmHWM:") << " " << baseline << " " << ms << " " << size << "\n";
  return 0;
}

struct Cold {
  double peak_mib = 0;
  double ms = 0;
  std::size_t answer_bytes = 0;
};

std::optional<Cold> measure_cold(const Fixture& f, bool read_only) {
  const fs::path out = f.root / "cold.txt";
  if (!bench::run_self({"--cold-child", f.root.string(), out.string(), read_only ? "read" : "command"})) return std::nullopt;
  std::ifstream in(out);
  std::size_t peak = 0, baseline = 0, size = 0;
  double ms = 0;
  if (!(in >> peak >> baseline >> ms >> size) || peak < baseline) return std::nullopt;
  return Cold{static_cast<double>(peak - baseline) / 1024.0, ms, size};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--cold-child") {
    return cold_child(argv[2], argv[3], std::string(argv[4]) == "read");
  }
  if (argc == 3 && std::string(argv[1]) == "--make-fixture") return make_fixture_child(argv[2]);
  // Freed memory stays with the process, as in the long-running program after its first
  // analysis; the cold child below pays the first touch of fresh pages.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  Fixture& f = fixture();
  const double payload_mib = static_cast<double>(f.payload_size) / (1024.0 * 1024.0);
  std::cout << fmt::format("\npayload {:.2f} MiB, 20,000 players\n", payload_mib);
  const auto time_of = [&](const std::string& name) -> std::optional<double> {
    for (const auto& [k, v] : reporter.ms) {
      if (k == name || k.starts_with(name + "/")) return v;
    }
    return std::nullopt;
  };
  const auto command = time_of("BM_AnalyzeSaveCommand");
  const auto read = time_of("BM_ReadAndDecode");
  const auto serialise = time_of("BM_SerialiseAnswer");
  const auto passes = time_of("BM_AnalysisPasses");
  if (command && read) {
    std::cout << fmt::format("whole analyze_save command: {:.1f} ms (target under 400)\n", *command)
              << fmt::format("reading and decoding alone: {:.1f} ms\n", *read)
              << fmt::format("ratio {:.2f} (target at most 2)\n", *command / *read);
  }
  if (passes) std::cout << fmt::format("analysis passes alone: {:.1f} ms\n", *passes);
  const auto bare_passes = time_of("BM_AnalysisPassesWithoutSeason");
  const save::CareerAnalysis& analysis = loaded().result.analysis;
  if (passes && bare_passes && analysis.career) {
    std::cout << fmt::format("season summary: {:.1f} ms of the passes ({} statistics lines, {} player rows, "
                             "{} competitions, {} tables)\n",
                             *passes - *bare_passes, f.statistics_lines, analysis.career->player_stats.size(),
                             analysis.career->competitions.size(), analysis.career->standings.size());
  }
  std::string career;
  save::append_career_json(career, analysis.career);
  std::cout << fmt::format("career member {:.2f} MiB\n", static_cast<double>(career.size()) / (1024.0 * 1024.0));
  const std::string answer = app::save_analysis_text(loaded().result);
  std::cout << fmt::format("answer {:.2f} MiB", static_cast<double>(answer.size()) / (1024.0 * 1024.0));
  if (serialise) std::cout << fmt::format(", built and serialised in {:.1f} ms", *serialise);
  std::cout << "\n";
  const auto cold = measure_cold(f, false);
  const auto cold_read = measure_cold(f, true);
  if (cold && cold_read) {
    std::cout << fmt::format("peak memory of one command: {:.1f} MiB = {:.2f} x payload (reading alone {:.1f} MiB)\n",
                             cold->peak_mib, cold->peak_mib / payload_mib, cold_read->peak_mib)
              << fmt::format("in a fresh process (first touch of every page included): command {:.1f} ms, "
                             "reading alone {:.1f} ms\n",
                             cold->ms, cold_read->ms);
  } else {
    std::cout << "peak memory: not measured\n";
  }
  std::error_code ec;
  fs::remove_all(f.root, ec);
  benchmark::Shutdown();
  return 0;
}
