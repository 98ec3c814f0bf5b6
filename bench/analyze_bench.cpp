// The analyze_save command on synthetic careers at three scales: a big one (a payload near 18
// MiB: 20,000 players of 152 fields, 25,000 team links, 700 teams in 50 leagues, every column of
// every table filled, a squad file of the whole squad database, and the season sections: about
// 20,000 statistics lines, 6,000 team slots and the season's fixtures), one of 10,000 players
// (half of it) and a small one (2,000 players, 100 teams), each as the user runs it: the program
// started with its loopback host and the command called over HTTP as the page calls it,
// accepting compressed answers. Beside it, the same command in this process (with the program's
// allocator settings), and the floor (bench_floor.hpp: the save read and decoded into warm
// buffers and its payload CRC'd, the squad file's index and names table read and CRC'd, with
// the fastest CRC of the polynomial), timed in turns with each. Left out of the floor: the
// tables' parsing, the analysis, the answer and its transfer, and page faults; the fixed cost of
// a call (the HTTP exchange) counts against the program. Figures are medians of 7 runs after
// one warm-up. The program's first call is also measured for its peak memory over idle and the
// memory it keeps, and on the big career three crafted saves (tables of many one-bit cells, a
// frame expanding to 300 MiB with and without a declared size) for their time and peak. The
// stages alone (big career) show where the time goes: reading the save, the squad file's names,
// the analysis passes (with and without the season), and the answer's serialisation. With
// `--calls <big|half|small> <count>` it only runs the command in this process that many times,
// for a profiler.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <zstd.h>

#include "career/analyze.hpp"
#include "program/app_state.hpp"
#include "bench_app.hpp"
#include "bench_floor.hpp"
#include "bench_process.hpp"
#include "bench_save.hpp"
#include "program/startup.hpp"
#include "support/loopback_program.hpp"
#include "support/save_writer.hpp"
#include "support/t3db_writer.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/save/analysis_json.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/crc.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"
#include "program/program_machine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vnk;
using Clock = std::chrono::steady_clock;

using bench::kPayloadOffset;
constexpr int kRuns = 7;

// The careers measured: the big one first (the stages alone and the crafted saves use it).
enum class Scale { Big, Half, Small };
constexpr Scale kScales[] = {Scale::Big, Scale::Half, Scale::Small};

const char* scale_name(Scale s) {
  switch (s) {
    case Scale::Big: return "big";
    case Scale::Half: return "half";
    case Scale::Small: return "small";
  }
  return "";
}

std::optional<Scale> scale_named(const std::string& name) {
  for (Scale s : kScales) {
    if (name == scale_name(s)) return s;
  }
  return std::nullopt;
}

struct Fixture {
  fs::path root;  // LOCALAPPDATA
  fs::path settings;
  fs::path save;
  fs::path squad;
  fs::path without_season;  // the same career without its season section, outside the settings
  fs::path without_club;    // the same career without its club sections, outside the settings
  bench::SquadNamesPlace names_place;
  std::size_t players = 0;
  std::size_t payload_size = 0;
  std::size_t statistics_lines = 0;  // used records of the season's statistics table
};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "analyze bench: " << what << "\n";
  std::exit(1);
}

test::SyntheticSaveOptions fixture_options(Scale scale) {
  test::SyntheticSaveOptions o = bench::real_scale_career();
  if (scale == Scale::Half) {
    o.players = 10000;
    o.team_player_links = 12500;
    o.teams = 350;
    o.leagues = 25;
    o.edited_names = 750;
    o.club_coefficients = 200;
    o.payload_target = bench::kSavePayloadTarget / 2;
  } else if (scale == Scale::Small) {
    o.players = 2000;
    o.team_player_links = 2500;
    o.teams = 100;
    o.leagues = 10;
    o.edited_names = 150;
    o.other_table_rows = 40;
    o.generated_players = 40;
    o.club_coefficients = 60;
    o.payload_target = 0;
  }
  return o;
}

Fixture fixture_in(const fs::path& root) {
  Fixture f;
  f.root = root;
  f.settings = root / "EA SPORTS FC 27" / "settings";
  f.save = f.settings / "CmMgrC20260715";
  f.squad = f.settings / "Squads20260715";
  f.without_season = root / "CmMgrC_without_season";
  f.without_club = root / "CmMgrC_without_club";
  return f;
}

// A save whose second database holds `count` tables of 65,535 records of 255 one-bit fields,
// each within the per-table bound.
std::string one_bit_tables_save(int count) {
  const std::vector<test::RawTable> tables = test::one_bit_tables(count, "B");
  test::RawTable small;
  small.short_name = "TblA";
  test::CareerSaveDef def;
  def.parts = {{"", test::database_bytes({small})}, {"", test::database_bytes(tables)}};
  def.level = 19;
  return test::write_career_save(def);
}

// A save whose payload is a frame expanding to 300 MiB of zeros.
std::string bomb_save(bool declared) {
  test::CareerSaveDef def;
  const std::string header = test::write_career_save(def).substr(0, kPayloadOffset);
  return header + test::zstd_frame(std::string(std::size_t{300} << 20, '\0'), false, 19, declared);
}

const std::vector<std::pair<std::string, std::string>>& crafted_names() {
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"CmMgrC20200101", "20 tables of 65,535 x 255 one-bit cells"},
      {"CmMgrC20200102", "frame of 300 MiB, size not declared"},
      {"CmMgrC20200103", "frame of 300 MiB, size declared"}};
  return names;
}

// Child mode: writes the fixture's files, the payload size and the statistics lines below
// `root`; the big career also the crafted saves and its copies without season or club.
int make_fixture_child(const fs::path& root, Scale scale) {
  test::SyntheticSaveOptions o = fixture_options(scale);
  const test::SyntheticSave s = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  const Fixture f = fixture_in(root);
  bool ok = core::create_dirs(f.settings).has_value();
  ok = ok && core::write_file(f.save, s.save).has_value();
  ok = ok && core::write_file(f.squad, s.squad_files.at(0)).has_value();
  const std::string sizes = fmt::format("{} {}", s.payload_size, s.season.used_lines);
  ok = ok && core::write_file(root / "payload_size.txt", sizes).has_value();
  if (scale != Scale::Big) return ok ? 0 : 1;
  o.club_sections = false;
  const test::SyntheticSave no_club = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  o.mecf = false;
  o.squad_files = 0;
  const test::SyntheticSave bare = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  ok = ok && core::write_file(f.without_season, bare.save).has_value();
  ok = ok && core::write_file(f.without_club, no_club.save).has_value();
  const std::string crafted[] = {one_bit_tables_save(20), bomb_save(false), bomb_save(true)};
  for (std::size_t i = 0; i < 3; ++i) ok = ok && core::write_file(f.settings / crafted_names()[i].first, crafted[i]).has_value();
  return ok ? 0 : 1;
}

// The fixture is made by a child process, so that this process's heap holds nothing of the
// generator's work.
Fixture make_fixture(Scale scale) {
  const fs::path root = fs::temp_directory_path() / fmt::format("vnk_analyze_bench_{}_{}", ::getpid(), scale_name(scale));
  fs::create_directories(root);
  if (!bench::run_self({"--make-fixture", root.string(), scale_name(scale)})) fail("the fixture could not be made");
  Fixture f = fixture_in(root);
  auto sizes = core::read_file(root / "payload_size.txt");
  if (!sizes) fail(sizes.error());
  std::istringstream in(*sizes);
  in >> f.payload_size >> f.statistics_lines;
  f.names_place = bench::squad_names_place(f.squad);
  f.players = fixture_options(scale).players;
  return f;
}

Fixture& fixture() {
  static Fixture f = make_fixture(Scale::Big);
  return f;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct TwoMedians {
  double first_ms = 0;
  double second_ms = 0;
};

// The medians of two things timed in turns (one warm-up each, then kRuns of each), so that a
// figure and its floor are measured in the same state of the machine.
template <class F, class G>
TwoMedians medians_in_turns(F first, G second) {
  first();
  second();
  std::vector<double> a;
  std::vector<double> b;
  for (int i = 0; i < kRuns; ++i) {
    auto t0 = Clock::now();
    first();
    a.push_back(ms_since(t0));
    t0 = Clock::now();
    second();
    b.push_back(ms_since(t0));
  }
  return {bench::median(a), bench::median(b)};
}

// ---- the floor ----

struct Floor {
  bench::CareerFloor work;
  std::uint32_t run(const Fixture& f) { return work.run(f.save, f.squad, f.names_place); }
};

// ---- the command in this process ----

std::size_t in_process_command(app::AppState& state, const Fixture& f) {
  static const app::ProgramMachine machine;
  auto answer = app::analyze_save_answer(state, app::Services{.machine = &machine.machine()}, core::path_text(f.save));
  if (!answer) fail(answer.error());
  std::size_t size = answer->size();
  for (const std::string& piece : answer->more) size += piece.size();
  return size;
}

void BM_InProcessCommand(benchmark::State& st) {
  const Fixture& f = fixture();
  app::AppState state{bench::app_folders_under(f.root)};
  std::size_t size = 0;
  for (auto _ : st) benchmark::DoNotOptimize(size = in_process_command(state, f));
  st.counters["answer_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}

void BM_Floor(benchmark::State& st) {
  const Fixture& f = fixture();
  Floor floor;
  for (auto _ : st) benchmark::DoNotOptimize(floor.run(f));
  st.counters["payload_MiB"] = static_cast<double>(f.payload_size) / (1024.0 * 1024.0);
}

// The command's stages alone, to see where its time goes.
void BM_ReadSave(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(save::read_career_save(f.save, core::GameEdition::Fc27).has_value());
}

void BM_ReadSquadNames(benchmark::State& st) {
  const Fixture& f = fixture();
  for (auto _ : st) {
    save::NameResolver names = save::new_name_resolver(core::GameEdition::Fc27);
    benchmark::DoNotOptimize(save::read_squad_file_names(names, f.squad, core::GameEdition::Fc27).has_value());
  }
}

// The loaded save and its names, for the later stages alone.
struct Loaded {
  save::CareerSave save;
  save::CareerSave without_season;
  save::CareerSave without_club;
  save::NameResolver names;
  app::SaveAnalysis result;
};
const Loaded& loaded() {
  static const Loaded l = [] {
    Loaded out;
    auto s = save::read_career_save(fixture().save, core::GameEdition::Fc27);
    if (!s) fail(s.error().message());
    out.save = std::move(*s);
    auto bare = save::read_career_save(fixture().without_season, core::GameEdition::Fc27);
    if (!bare) fail(bare.error().message());
    out.without_season = std::move(*bare);
    auto no_club = save::read_career_save(fixture().without_club, core::GameEdition::Fc27);
    if (!no_club) fail(no_club.error().message());
    out.without_club = std::move(*no_club);
    out.names = save::new_name_resolver(core::GameEdition::Fc27);
    (void)save::read_squad_file_names(out.names, fixture().squad, core::GameEdition::Fc27);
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
// season summary and the club view cost.
void BM_AnalysisPassesWithoutSeason(benchmark::State& st) {
  const Loaded& l = loaded();
  for (auto _ : st) benchmark::DoNotOptimize(save::run_save_analysis(l.without_season, l.names, {}).directory.size());
}

// The same passes on the career without its club sections: the difference is what the club
// view's sections cost (its matches, squads and names are built either way).
void BM_AnalysisPassesWithoutClub(benchmark::State& st) {
  const Loaded& l = loaded();
  for (auto _ : st) benchmark::DoNotOptimize(save::run_save_analysis(l.without_club, l.names, {}).directory.size());
}

void BM_SerialiseAnswer(benchmark::State& st) {
  const Loaded& l = loaded();
  for (auto _ : st) benchmark::DoNotOptimize(app::save_analysis_text(l.result).size());
}

BENCHMARK(BM_InProcessCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadSave)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadSquadNames)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AnalysisPasses)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AnalysisPassesWithoutSeason)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AnalysisPassesWithoutClub)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SerialiseAnswer)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- the program over its loopback host ----

const fs::path kProgram = VNK_PROGRAM;

// A size in KiB from /proc/<pid>/status ("VmRSS:", "VmHWM:"); 0 when absent.
std::size_t process_kib(pid_t pid, const char* key) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key)) return std::stoul(line.substr(std::string(key).size()));
  }
  return 0;
}

// Resets the process's peak resident size to its current size.
void reset_peak(pid_t pid) { std::ofstream(fmt::format("/proc/{}/clear_refs", pid)) << "5"; }

std::string analyze_body(const fs::path& save) { return core::Json{{"path", core::path_text(save)}}.dump(); }

// The page calls commands from a browser engine, which accepts compressed answers.
const httplib::Headers kBrowserHeaders = {{"Accept-Encoding", "gzip, deflate, br, zstd"}};

struct Call {
  double ms = 0;
  double peak_mib = 0;  // peak resident size during the call over the size before it
  int status = 0;
  std::string body;
};

Call measured_call(test::LoopbackProgram& p, const fs::path& save) {
  const std::size_t before = process_kib(p.pid(), "VmRSS:");
  reset_peak(p.pid());
  const auto t0 = Clock::now();
  auto reply = p.call("analyze_save", analyze_body(save), kBrowserHeaders);
  Call c;
  c.ms = ms_since(t0);
  c.peak_mib = static_cast<double>(process_kib(p.pid(), "VmHWM:") - before) / 1024.0;
  c.status = reply.status;
  c.body = std::move(reply.body);
  return c;
}

struct Shipped {
  double floor_ms = 0;  // measured in turns with the command
  double first_peak_mib = 0;
  double retained_mib = 0;  // resident growth over idle after the first call
  double median_ms = 0;
  std::size_t answer_bytes = 0;
  std::vector<std::pair<std::string, Call>> crafted;
};

Shipped run_shipped(const Fixture& f, Floor& floor, bool crafted) {
  test::LoopbackProgram p(kProgram, f.root, {{"VNK_PACK", ""}});
  if (!p.started()) fail("the program did not start: " + p.address());
  if (p.call("list_saves").status != 200) fail("list_saves failed");
  ::usleep(200 * 1000);
  Shipped s;
  const std::size_t idle = process_kib(p.pid(), "VmRSS:");
  const Call first = measured_call(p, f.save);
  if (first.status != 200) fail("analyze_save failed: " + first.body.substr(0, 300));
  s.first_peak_mib = first.peak_mib;
  s.retained_mib = (static_cast<double>(process_kib(p.pid(), "VmRSS:")) - static_cast<double>(idle)) / 1024.0;
  s.answer_bytes = first.body.size();
  const TwoMedians timed = medians_in_turns([&] { benchmark::DoNotOptimize(floor.run(f)); }, [&] {
    if (p.call("analyze_save", analyze_body(f.save), kBrowserHeaders).status != 200) fail("analyze_save failed");
  });
  s.floor_ms = timed.first_ms;
  s.median_ms = timed.second_ms;
  if (crafted) {
    for (const auto& [name, what] : crafted_names()) s.crafted.emplace_back(what, measured_call(p, f.settings / name));
  }
  p.call("exit_app");
  p.wait_exit();
  return s;
}

std::string error_of(const std::string& body) {
  auto j = core::parse_json_strict(body);
  if (!j || !j->is_object() || !j->contains("error")) return body.substr(0, 120);
  return (*j)["error"].get<std::string>();
}

// One career's figures: the command over the loopback host and in this process, each against
// the floor measured in turns with it, and the first call's memory.
void report_scale(Scale scale, const Fixture& f, bool crafted, std::vector<std::pair<std::string, Call>>& crafted_calls) {
  const double payload_mib = static_cast<double>(f.payload_size) / (1024.0 * 1024.0);
  Floor floor;
  app::AppState state{bench::app_folders_under(f.root)};
  const TwoMedians in_process = medians_in_turns([&] { benchmark::DoNotOptimize(floor.run(f)); },
                                                 [&] { benchmark::DoNotOptimize(in_process_command(state, f)); });
  Shipped shipped = run_shipped(f, floor, crafted);
  const double floor_ms = shipped.floor_ms;
  const double target = scale == Scale::Small ? 5 : 3;
  std::cout << fmt::format("\n{} career: {} players, payload {:.2f} MiB (save file {:.2f} MiB, squad file {:.2f} MiB); "
                           "medians of {} runs in turns after one warm-up\n",
                           scale_name(scale), f.players, payload_mib, static_cast<double>(fs::file_size(f.save)) / (1 << 20),
                           static_cast<double>(fs::file_size(f.squad)) / (1 << 20), kRuns)
            << fmt::format("  floor ({} CRC): {:.2f} ms\n", bench::program_crc_is_faster() ? "the program's" : "zlib's",
                           floor_ms)
            << fmt::format("  analyze_save over the loopback host: {:.2f} ms = {:.2f} x floor (target at most {:.0f}); "
                           "answer {:.2f} MiB\n",
                           shipped.median_ms, shipped.median_ms / floor_ms, target,
                           static_cast<double>(shipped.answer_bytes) / (1 << 20))
            << fmt::format("  the same command in this process: {:.2f} ms = {:.2f} x the floor measured in turns with it "
                           "({:.2f} ms)\n",
                           in_process.second_ms, in_process.second_ms / in_process.first_ms, in_process.first_ms)
            << fmt::format("  first call's peak memory over idle: {:.1f} MiB = {:.2f} x payload (target at most 2); "
                           "kept after it: {:.1f} MiB\n",
                           shipped.first_peak_mib, shipped.first_peak_mib / payload_mib, shipped.retained_mib);
  crafted_calls = std::move(shipped.crafted);
}

// For a profiler (`--calls <scale> <count>`): the command run in this process that many
// times on that career and nothing else; the first two calls' peak memory and what they keep.
int profile_calls(Scale scale, int count) {
  const Fixture f = make_fixture(scale);
  app::AppState state{bench::app_folders_under(f.root)};
  const auto cpu_ms = [] {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return std::pair{ms(u.ru_utime), ms(u.ru_stime)};
  };
  const auto cpu0 = cpu_ms();
  const auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) {
    const std::size_t before = process_kib(::getpid(), "VmRSS:");
    reset_peak(::getpid());
    benchmark::DoNotOptimize(in_process_command(state, f));
    if (i >= 2) continue;
    std::cout << fmt::format("call {}: peak {:.1f} MiB over the {:.1f} MiB before it; {:.1f} MiB after it\n", i + 1,
                             static_cast<double>(process_kib(::getpid(), "VmHWM:") - before) / 1024.0,
                             static_cast<double>(before) / 1024.0,
                             static_cast<double>(process_kib(::getpid(), "VmRSS:")) / 1024.0);
  }
  const double n = std::max(count, 1);
  const auto cpu1 = cpu_ms();
  std::cout << fmt::format("{} calls: {:.2f} ms each; CPU {:.2f} ms each (user {:.2f}, system {:.2f})\n", count,
                           ms_since(t0) / n, (cpu1.first + cpu1.second - cpu0.first - cpu0.second) / n,
                           (cpu1.first - cpu0.first) / n, (cpu1.second - cpu0.second) / n);
  std::error_code ec;
  fs::remove_all(f.root, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--make-fixture") {
    const auto scale = scale_named(argv[3]);
    return scale ? make_fixture_child(argv[2], *scale) : 2;
  }
  app::set_up_allocator();
  if (argc == 4 && std::string(argv[1]) == "--calls") {
    const auto scale = scale_named(argv[2]);
    return scale ? profile_calls(*scale, std::atoi(argv[3])) : 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const Fixture& f = fixture();
  std::vector<std::pair<std::string, Call>> crafted;
  report_scale(Scale::Big, f, true, crafted);
  for (Scale scale : {Scale::Half, Scale::Small}) {
    const Fixture other = make_fixture(scale);
    std::vector<std::pair<std::string, Call>> none;
    report_scale(scale, other, false, none);
    std::error_code ec;
    fs::remove_all(other.root, ec);
  }

  std::cout << "\nbig career, the stages alone:\n";
  if (const auto read = reporter.time_of("BM_ReadSave")) {
    std::cout << fmt::format("reading the save alone: {:.1f} ms\n", *read);
  }
  if (const auto names = reporter.time_of("BM_ReadSquadNames")) {
    std::cout << fmt::format("reading the squad file's names alone: {:.1f} ms\n", *names);
  }
  const auto passes = reporter.time_of("BM_AnalysisPasses");
  const auto bare_passes = reporter.time_of("BM_AnalysisPassesWithoutSeason");
  if (passes) std::cout << fmt::format("analysis passes alone: {:.1f} ms\n", *passes);
  const save::CareerAnalysis& analysis = loaded().result.analysis;
  if (passes && bare_passes && analysis.career) {
    std::cout << fmt::format("season summary and club view: {:.1f} ms of the passes ({} statistics lines, {} player rows, "
                             "{} competitions, {} tables)\n",
                             *passes - *bare_passes, f.statistics_lines, analysis.career->player_stats.size(),
                             analysis.career->competitions.size(), analysis.career->standings.size());
  }
  const auto no_club_passes = reporter.time_of("BM_AnalysisPassesWithoutClub");
  if (passes && no_club_passes && analysis.club) {
    const save::ClubView& c = *analysis.club;
    std::cout << fmt::format("club sections: {:.1f} ms of the passes ({} fitness rows, {} injuries, {} objectives)\n",
                             *passes - *no_club_passes, c.fitness ? c.fitness->players.size() : 0, c.injuries.size(),
                             c.board ? c.board->objectives.size() : 0);
  }
  std::string career;
  save::append_career_json(career, analysis.career);
  std::string club;
  save::append_club_json(club, analysis.club);
  std::cout << fmt::format("club member {:.1f} KiB\n", static_cast<double>(club.size()) / 1024.0);
  std::cout << fmt::format("career member {:.2f} MiB", static_cast<double>(career.size()) / (1024.0 * 1024.0));
  if (const auto serialise = reporter.time_of("BM_SerialiseAnswer")) {
    std::cout << fmt::format("; the whole answer serialised in {:.1f} ms", *serialise);
  }
  std::cout << "\n";
  for (const auto& [what, call] : crafted) {
    std::cout << fmt::format("crafted save, {}: {:.0f} ms, peak {:.1f} MiB over the memory before it, answer: {}\n", what,
                             call.ms, call.peak_mib, call.status == 200 ? "an analysis" : error_of(call.body));
  }
  std::error_code ec;
  fs::remove_all(f.root, ec);
  benchmark::Shutdown();
  return 0;
}
