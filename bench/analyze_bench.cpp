// The analyze_save command on a big synthetic career (a payload near 18 MiB: 20,000 players of 152
// fields, 25,000 team links, 700 teams in 50 leagues, every column of every table filled, a squad
// file of the whole squad database, and the season sections: about 20,000 statistics lines, 6,000
// team slots and the season's fixtures) as the user runs it: the program started with its loopback
// host and the command called over HTTP as the page calls it, accepting compressed answers. Beside
// it, the same command in this process (with the program's allocator settings), and the floor: the
// save and the squad file read into warm buffers, the frame decoded and the payload and squad file
// CRC'd, timed in turns with each. Figures are medians of 7 runs after one warm-up. The program's
// first call is also measured for its peak memory over idle and the memory it keeps, and three
// crafted saves (tables of many one-bit cells, a frame expanding to 300 MiB with and without a
// declared size) for their time and peak. The stages alone show where the time goes: reading the
// save, the squad file's names, the analysis passes (with and without the season), and the answer's
// serialisation.
#include <fcntl.h>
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

#include "analyze.hpp"
#include "app_state.hpp"
#include "bench_app.hpp"
#include "bench_process.hpp"
#include "bench_save.hpp"
#include "startup.hpp"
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

namespace {

namespace fs = std::filesystem;
using namespace vnk;
using Clock = std::chrono::steady_clock;

// Where a save's zstd frame and a squad file's database start (libs/save/FORMAT.md).
constexpr std::size_t kPayloadOffset = 2790;
constexpr std::size_t kSquadDbOffset = 1178;
constexpr int kRuns = 7;

struct Fixture {
  fs::path root;  // LOCALAPPDATA
  fs::path settings;
  fs::path save;
  fs::path squad;
  fs::path without_season;  // the same career without its season section, outside the settings
  fs::path without_club;    // the same career without its club sections, outside the settings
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
// `root`.
int make_fixture_child(const fs::path& root) {
  test::SyntheticSaveOptions o = fixture_options();
  const test::SyntheticSave s = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  o.club_sections = false;
  const test::SyntheticSave no_club = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  o.mecf = false;
  o.squad_files = 0;
  const test::SyntheticSave bare = test::make_synthetic_save(save::embedded_file("data/meta.json"), o);
  const Fixture f = fixture_in(root);
  bool ok = core::create_dirs(f.settings).has_value();
  ok = ok && core::write_file(f.save, s.save).has_value();
  ok = ok && core::write_file(f.squad, s.squad_files.at(0)).has_value();
  ok = ok && core::write_file(f.without_season, bare.save).has_value();
  ok = ok && core::write_file(f.without_club, no_club.save).has_value();
  const std::string sizes = fmt::format("{} {}", s.payload_size, s.season.used_lines);
  ok = ok && core::write_file(root / "payload_size.txt", sizes).has_value();
  const std::string crafted[] = {one_bit_tables_save(20), bomb_save(false), bomb_save(true)};
  for (std::size_t i = 0; i < 3; ++i) ok = ok && core::write_file(f.settings / crafted_names()[i].first, crafted[i]).has_value();
  return ok ? 0 : 1;
}

// The fixture is made by a child process, so that this process's heap holds nothing of the
// generator's work.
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

// Reads a whole file into `buf`, which keeps its size from run to run.
std::size_t read_into(const fs::path& path, std::vector<std::uint8_t>& buf) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path.string());
  const std::size_t size = fs::file_size(path);
  if (buf.size() < size) buf.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buf.data() + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

struct Floor {
  std::vector<std::uint8_t> save, squad, payload;
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx{ZSTD_createDCtx(), &ZSTD_freeDCtx};

  std::uint32_t run(const Fixture& f) {
    const std::size_t save_len = read_into(f.save, save);
    const std::size_t squad_len = read_into(f.squad, squad);
    const std::uint8_t* frame = save.data() + kPayloadOffset;
    const std::size_t frame_len = save_len - kPayloadOffset;
    const unsigned long long size = ZSTD_getFrameContentSize(frame, frame_len);
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) fail("the fixture's frame has no size");
    if (payload.size() < size) payload.resize(size);
    const std::size_t n = ZSTD_decompressDCtx(dctx.get(), payload.data(), size, frame, frame_len);
    if (ZSTD_isError(n)) fail(ZSTD_getErrorName(n));
    return save::crc32_mpeg2({payload.data(), n}) ^
           save::crc32_mpeg2(std::span<const std::uint8_t>(squad.data(), squad_len).subspan(kSquadDbOffset));
  }
};

// ---- the command in this process ----

std::size_t in_process_command(app::AppState& state, const Fixture& f) {
  auto answer = app::analyze_save_answer(state, app::Services{}, core::path_text(f.save));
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

Shipped run_shipped(const Fixture& f, Floor& floor) {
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
  for (const auto& [name, what] : crafted_names()) s.crafted.emplace_back(what, measured_call(p, f.settings / name));
  p.call("exit_app");
  p.wait_exit();
  return s;
}

std::string error_of(const std::string& body) {
  auto j = core::parse_json_strict(body);
  if (!j || !j->is_object() || !j->contains("error")) return body.substr(0, 120);
  return (*j)["error"].get<std::string>();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--make-fixture") return make_fixture_child(argv[2]);
  app::set_up_allocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const Fixture& f = fixture();
  const double payload_mib = static_cast<double>(f.payload_size) / (1024.0 * 1024.0);
  Floor floor;
  app::AppState state{bench::app_folders_under(f.root)};
  const TwoMedians in_process = medians_in_turns([&] { benchmark::DoNotOptimize(floor.run(f)); },
                                                 [&] { benchmark::DoNotOptimize(in_process_command(state, f)); });
  const Shipped shipped = run_shipped(f, floor);
  const double floor_ms = shipped.floor_ms;

  std::cout << fmt::format("\npayload {:.2f} MiB (save file {:.2f} MiB, squad file {:.2f} MiB), 20,000 players; "
                           "medians of {} runs after one warm-up\n",
                           payload_mib, static_cast<double>(fs::file_size(f.save)) / (1 << 20),
                           static_cast<double>(fs::file_size(f.squad)) / (1 << 20), kRuns)
            << fmt::format("floor (read into warm buffers, decode the frame, CRC payload and squad file), measured "
                           "in turns with the command: {:.1f} ms\n",
                           floor_ms)
            << fmt::format("analyze_save over the loopback host: {:.1f} ms = {:.2f} x floor (target at most 3); "
                           "answer {:.2f} MiB\n",
                           shipped.median_ms, shipped.median_ms / floor_ms,
                           static_cast<double>(shipped.answer_bytes) / (1 << 20))
            << fmt::format("the same command in this process: {:.1f} ms = {:.2f} x the floor measured in turns with it "
                           "({:.1f} ms)\n",
                           in_process.second_ms, in_process.second_ms / in_process.first_ms, in_process.first_ms)
            << fmt::format("first call's peak memory over idle: {:.1f} MiB = {:.2f} x payload (target at most 2); "
                           "kept after it: {:.1f} MiB\n",
                           shipped.first_peak_mib, shipped.first_peak_mib / payload_mib, shipped.retained_mib);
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
  for (const auto& [what, call] : shipped.crafted) {
    std::cout << fmt::format("crafted save, {}: {:.0f} ms, peak {:.1f} MiB over the memory before it, answer: {}\n", what,
                             call.ms, call.peak_mib, call.status == 200 ? "an analysis" : error_of(call.body));
  }
  std::error_code ec;
  fs::remove_all(f.root, ec);
  benchmark::Shutdown();
  return 0;
}
