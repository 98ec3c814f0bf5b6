// The history step of the analyze_save command on the big synthetic career (20,000 players, a
// payload near 18 MiB, its season sections), with the career's history file already there:
// once holding the analysed season alone, once as a long career leaves it (ten earlier
// seasons, sixty growth points for each squad player, every season's totals of the user's
// players). Each run reads the file, merges the analysis into it, writes it whole through its
// temporary name and builds the answer's value, as the command does under the career-files
// lock.
//
// The floor, measured in the same run: the same file read and written back unchanged through
// the same atomic replace (temporary file, fsync, rename, folder fsync). Beside it, the step's
// work without the file system (parse, merge, text, value) shows what the records cost.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_process.hpp"
#include "bench_save.hpp"
#include "history/history.hpp"
#include "history/history_file.hpp"
#include "history/history_merge.hpp"
#include "support/synthetic_save.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vnk;

constexpr int kEarlierSeasons = 10;
// Dates of the analyses of one earlier season: six saves a season fill sixty growth points.
constexpr const char* kSeasonDates[] = {"{}-08-01", "{}-10-01", "{}-12-01", "{}-02-01", "{}-04-01", "{}-05-20"};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "history bench: " << what << "\n";
  std::exit(1);
}

struct Fixture {
  fs::path root;
  fs::path save;     // a career save named as the game names them, so the history is kept
  fs::path history;  // the history folder
  fs::path file;     // the save's history file
  save::CareerAnalysis analysis;
  std::vector<save::UserSquadEntry> squad;
  std::string stored[2];  // the history file's text before the runs: no earlier season, ten
};

// The history of the career's earlier seasons, each analysed six times, and the analysed one.
std::string stored_text(const save::CareerAnalysis& analysis, const std::vector<save::UserSquadEntry>& squad,
                        int earlier_seasons) {
  save::CareerAnalysis past = analysis;
  app::StoredHistory history;
  const std::int32_t latest = analysis.career->season_start;
  for (std::int32_t start = latest - earlier_seasons; start < latest; ++start) {
    past.career->season_start = start;
    past.career->season_label = fmt::format("{}/{:02}", start, (start + 1) % 100);
    for (std::size_t i = 0; i < std::size(kSeasonDates); ++i) {
      past.career->date = fmt::format(fmt::runtime(kSeasonDates[i]), i < 3 ? start : start + 1);
      app::merge_history(history, past, squad);
    }
  }
  app::merge_history(history, analysis, squad);
  history.career_key = "CmMgrC20260715";
  return app::format_stored_history(history);
}

Fixture make_fixture() {
  Fixture f;
  f.root = fs::temp_directory_path() / fmt::format("vnk_history_bench_{}", ::getpid());
  f.save = f.root / "settings" / "CmMgrC20260715";
  f.history = f.root / "career_history";
  f.file = f.history / "CmMgrC20260715.json";
  test::SyntheticSaveOptions o = bench::real_scale_career();
  o.squad_files = 0;
  const std::string bytes = test::make_synthetic_save(save::embedded_file("data/meta.json"), o).save;
  if (!core::create_dirs(f.save.parent_path()) || !core::create_dirs(f.history)) fail("cannot make the folders");
  if (!core::write_file(f.save, bytes)) fail("cannot write the save");
  auto loaded = save::read_career_save(f.save, core::GameEdition::Fc27);
  if (!loaded) fail(loaded.error().message());
  const save::NameResolver names = save::new_name_resolver(core::GameEdition::Fc27);
  f.analysis = save::run_save_analysis(*loaded, names, {});
  if (!f.analysis.career) fail("the career has no season summary");
  f.squad = save::user_squad_rows(*loaded, f.analysis.user_team, names);
  f.stored[0] = stored_text(f.analysis, f.squad, 0);
  f.stored[1] = stored_text(f.analysis, f.squad, kEarlierSeasons);
  return f;
}

Fixture& fixture() {
  static Fixture f = make_fixture();
  return f;
}

// The benchmarks' argument: 0 for the analysed season alone, 1 for the long career.
const std::string& stored_of(const benchmark::State& st) { return fixture().stored[st.range(0)]; }

void put_stored_file(const Fixture& f, const std::string& text) {
  if (!core::write_file(f.file, text)) fail("cannot write the history file");
}

void BM_HistoryStep(benchmark::State& st) {
  const Fixture& f = fixture();
  put_stored_file(f, stored_of(st));
  const std::string path = core::path_text(f.save);
  for (auto _ : st) {
    auto value = app::update_career_history(f.history, path, f.analysis, f.squad, nullptr);
    if (!value) fail("no history was kept");
    benchmark::DoNotOptimize(value->size());
  }
  auto bytes = core::read_file(f.file);
  st.counters["file_KiB"] = bytes ? static_cast<double>(bytes->size()) / 1024.0 : 0.0;
  st.counters["squad"] = static_cast<double>(f.squad.size());
}

// The file read and written back as it is, through the same replace.
void BM_HistoryFloor(benchmark::State& st) {
  const Fixture& f = fixture();
  put_stored_file(f, stored_of(st));
  for (auto _ : st) {
    auto bytes = core::read_file(f.file);
    if (!bytes || !core::write_file_atomic_fixed_temp(f.file, *bytes, ".tmp")) fail("the floor's write failed");
    benchmark::DoNotOptimize(bytes->size());
  }
}

// The step's records without the file system: parse, merge, text, value.
void BM_HistoryInMemory(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) {
    auto history = app::parse_stored_history(stored_of(st));
    if (!history) fail(history.error());
    app::merge_history(*history, f.analysis, f.squad);
    benchmark::DoNotOptimize(app::format_stored_history(*history).size());
    benchmark::DoNotOptimize(app::history_value(*history, f.squad).size());
  }
}

BENCHMARK(BM_HistoryStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HistoryFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HistoryInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const Fixture& f = fixture();
  std::cout << fmt::format("\nsquad of {} players; real time per run\n", f.squad.size());
  const char* what[] = {"the analysed season alone", "ten earlier seasons, sixty growth points a player"};
  for (int i = 0; i < 2; ++i) {
    const auto step = reporter.time_of(fmt::format("BM_HistoryStep/{}", i));
    const auto floor = reporter.time_of(fmt::format("BM_HistoryFloor/{}", i));
    const auto in_memory = reporter.time_of(fmt::format("BM_HistoryInMemory/{}", i));
    if (!step || !floor || !in_memory) continue;
    std::cout << fmt::format("history file of {} KiB ({}): step {:.2f} ms = {:.2f} x floor (the file read and "
                             "replaced unchanged: {:.2f} ms); its records without the file system {:.2f} ms\n",
                             f.stored[i].size() / 1024, what[i], *step, *step / *floor, *floor, *in_memory);
  }
  std::error_code ec;
  fs::remove_all(f.root, ec);
  benchmark::Shutdown();
  return 0;
}
