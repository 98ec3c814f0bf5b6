// Game images at real scale, each against a floor measured in the same run:
// - the asset index built by scanning a tree of 50,000 legacy files (zlib and zstd manifests,
//   every toc read by the full scan) against reading and decoding the tree's files alone;
// - the index loaded from its cache file against reading that file and its CRC-32;
// - a cold face request (a 256 × 256 BC3 head, zstd) end to end against PNG encoding alone of
//   the same pixels, and the same face served from the image cache;
// - 64 parallel cold requests of a fresh data state, each on a request thread of its own as the
//   scheme handler starts them, against 64 single ones divided by the CPUs the process may use,
//   with the number of index opens, the CPU time each burst had, and the peak memory.
// Each ratio is the median of runs of the work and its floor taken in turn, so a machine
// shared with other work weighs on both alike; CPU times are given beside wall times.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <iostream>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <zlib.h>

#include "bench_dir.hpp"
#include "bench_process.hpp"
#include "blocks.hpp"
#include "cache.hpp"
#include "dds.hpp"
#include "images/image_scheme.hpp"
#include "images/image_service.hpp"
#include "index_build.hpp"
#include "support/dds_writer.hpp"
#include "support/game_data_tree.hpp"
#include "vnk/assets/index.hpp"
#include "vnk/core/thread.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vnk;
namespace t = vnk::test;

constexpr int kFiles = 50000;
constexpr int kHeads = 64;

struct Fixture {
  fs::path root = bench::bench_dir(fmt::format("vnk_assets_bench_{}", ::getpid()));
  fs::path game = root / "FC 27";
  fs::path cache_dir = root / "cache";
  std::vector<t::CodedChunk> coded;
  std::vector<fs::path> read_files;  // every file the scan reads whole
  std::string head_dds;

  Fixture() {
    fs::remove_all(root);
    head_dds = t::dds_file({256, 256, "DXT5", 0, 0, {}, false, t::bc3_gradient_blocks(256, 256)});
    t::GameDataSpec spec;
    for (int i = 1; i <= kHeads; ++i) spec.files.push_back({fmt::format("data/ui/imgAssets/heads/p{}.dds", i), head_dds, false, true});
    std::string small = t::dds_file({16, 16, "DXT1", 0, 0, {}, false, t::bc3_gradient_blocks(16, 8)});
    for (int i = kHeads; i < kFiles; ++i)
      spec.files.push_back({fmt::format("data/ui/imgAssets/crest/dark/l{}.dds", i), small.substr(0, 128 + i % 64)});
    spec.files_per_chunk = 100;
    spec.manifests = {t::BlockCoding::Zlib, t::BlockCoding::Zstd};
    spec.chunk_toc = "sb_hidden";  // named by no collector: the full scan finds it
    spec.name_superbundle = false;
    spec.extra_tocs = 150;
    coded = t::write_game_data(game, spec);
    t::install_test_oodle(game);
    for (const auto& e : fs::recursive_directory_iterator(game))
      if (e.is_regular_file() && (e.path().extension() == ".toc")) read_files.push_back(e.path());
    // The asset cache file that the request benchmarks start from.
    if (!assets::build_asset_index(game, cache_dir, assets::IndexMode::Game, platform::system_dynamic_library()))
      throw std::runtime_error("the fixture's index does not build");
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

const platform::DynamicLibrary& libs() { return platform::system_dynamic_library(); }

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const fs::path& cache_file() {
  static const fs::path file = fixture().cache_dir / "vnk_assets_v1_game.bin";
  return file;
}

// The products of the timed work (the index, the cache's content, the file's bytes) are given
// back and dropped after the clock stops: the program keeps them.
assets::AssetResult<assets::AssetIndex> build_index_by_scan() {
  auto& f = fixture();
  return assets::build_asset_index(f.game, f.cache_dir, assets::IndexMode::Game, libs());
}

// A whole file in the fewest steps: its size, then one read into a buffer of that size.
std::string whole_file(const fs::path& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return out;
  const auto size = static_cast<std::size_t>(st.st_size);
  out.resize_and_overwrite(size, [fd, size](char* data, std::size_t) {
    return static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, data, size)));
  });
  ::close(fd);
  return out;
}

// The same files read, and the same metadata chunks decoded, without parsing anything.
std::size_t read_and_decode_files() {
  auto& f = fixture();
  std::size_t bytes = 0;
  for (const auto& p : f.read_files) bytes += whole_file(p).size();
  for (const auto& c : f.coded) {
    int fd = ::open((f.game / c.cas_file).c_str(), O_RDONLY | O_CLOEXEC);
    std::string raw(c.spot.size, '\0');
    ssize_t n = ::pread(fd, raw.data(), raw.size(), c.spot.offset);
    ::close(fd);
    if (n != static_cast<ssize_t>(raw.size())) return 0;
    bytes += assets::decode_blocks(nullptr, raw, c.decoded_size)->size();
  }
  return bytes;
}

std::optional<assets::CacheContent> load_index_from_cache() {
  return assets::read_asset_cache(cache_file(), assets::make_cache_header(fixture().game, assets::IndexMode::Game));
}

std::string read_cache_with_crc() {
  std::string bytes = whole_file(cache_file());
  benchmark::DoNotOptimize(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  return bytes;
}

void BM_IndexBuildByScan(benchmark::State& state) {
  assets::AssetResult<assets::AssetIndex> index;
  for (auto _ : state) {
    state.PauseTiming();
    index = std::unexpected(assets::AssetError::no_legacy_manifest());
    fs::remove_all(fixture().cache_dir);
    state.ResumeTiming();
    index = build_index_by_scan();
    if (!index || index->entries.size() != kFiles) state.SkipWithError("index build failed");
  }
}

void BM_IndexFloorReadAndDecode(benchmark::State& state) {
  for (auto _ : state)
    if (read_and_decode_files() == 0) state.SkipWithError("short read");
}

void BM_IndexLoadFromCache(benchmark::State& state) {
  std::optional<assets::CacheContent> content;
  for (auto _ : state) {
    state.PauseTiming();
    content.reset();
    state.ResumeTiming();
    content = load_index_from_cache();
    if (!content) state.SkipWithError("cache refused");
  }
}

void BM_CacheFloorReadAndCrc(benchmark::State& state) {
  std::string bytes;
  for (auto _ : state) {
    state.PauseTiming();
    bytes = std::string();
    state.ResumeTiming();
    bytes = read_cache_with_crc();
  }
}

// A service over the fixture with its own app-data folder (the asset cache file copied in).
struct ServiceRun {
  fs::path app;
  std::atomic<int> opens{0};
  struct CountingLibs : platform::DynamicLibrary {
    explicit CountingLibs(std::atomic<int>* n) : opens(n) {}
    std::atomic<int>* opens;
    std::expected<std::unique_ptr<platform::LoadedLibrary>, std::uint32_t> load(const fs::path& p) const override {
      ++*opens;
      return platform::system_dynamic_library().load(p);
    }
  } counting;
  app::ImageService service;
  explicit ServiceRun(const std::string& name)
      : app(fixture().root / name),
        counting(&opens),
        service(app::ImageServiceDeps{[] { return std::optional(fixture().game); }, [this] { return app; },
                                      [](std::string_view) {}, &counting}) {
    fs::remove_all(app);
    fs::create_directories(app / "muc_luc_game");
    fs::copy_file(cache_file(), app / "muc_luc_game" / "vnk_assets_v1_game.bin");
  }
  // The face's PNG taken out of the image cache, so the next request decodes it again.
  void forget_face(int id) {
    for (const auto& e : fs::directory_iterator(app / "anh_game")) fs::remove_all(e.path() / fmt::format("f{}.png", id));
  }
};

void BM_ColdFaceRequest(benchmark::State& state) {
  ServiceRun run("cold_face");
  if (run.service.serve("/face/1").status != 200) state.SkipWithError("no face");  // index open, state made
  for (auto _ : state) {
    state.PauseTiming();
    run.forget_face(1);
    state.ResumeTiming();
    if (run.service.serve("/face/1").status != 200) state.SkipWithError("no face");
  }
}

void BM_PngFloorSamePixels(benchmark::State& state) {
  auto img = assets::decode_dds(fixture().head_dds);
  for (auto _ : state) benchmark::DoNotOptimize(assets::encode_png(*img));
}

void BM_CachedFaceRequest(benchmark::State& state) {
  ServiceRun run("cached_face");
  (void)run.service.serve("/face/1");
  for (auto _ : state)
    if (run.service.serve("/face/1").status != 200) state.SkipWithError("no face");
}

// The CPUs this process may run on (fewer than the machine's under taskset).
unsigned usable_cpus() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

struct Usage {
  double cpu_ms = 0;  // CPU time of the whole process
  long waits = 0;     // times a thread gave up its CPU to wait (locks, files)
  long faults = 0;    // minor page faults
};

Usage process_usage() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return Usage{ms(u.ru_utime) + ms(u.ru_stime), u.ru_nvcsw, u.ru_minflt};
}

struct Burst {
  double ms = 0;
  Usage used;  // by the burst
  int opens = 0;
  int served = 0;
};

// 64 requests of distinct faces on a fresh data state, each on a request thread as the scheme
// handler starts it (its stack size included): all at once, or each one after the last ended.
Burst burst(bool parallel, const std::string& name) {
  ServiceRun run(name);
  std::atomic<int> served{0};
  auto request = [&](int id) {
    auto t = core::spawn_thread(std::nullopt, app::request_thread_stack(), [&, id] {
      served += run.service.serve(fmt::format("/face/{}", id)).status == 200;
    });
    if (!t) throw std::runtime_error(t.error());
    return std::move(*t);
  };
  const Usage before = process_usage();
  auto start = Clock::now();
  if (parallel) {
    std::vector<core::Thread> threads;
    for (int id = 1; id <= kHeads; ++id) threads.push_back(request(id));
    for (auto& t : threads) t.join();
  } else {
    for (int id = 1; id <= kHeads; ++id) request(id).join();
  }
  const double ms = ms_since(start);
  const Usage after = process_usage();
  return Burst{ms, {after.cpu_ms - before.cpu_ms, after.waits - before.waits, after.faults - before.faults},
               run.opens.load(), served.load()};
}

void BM_ParallelColdRequests(benchmark::State& state) {
  for (auto _ : state) {
    Burst b = burst(true, "parallel");
    if (b.served != kHeads || b.opens != 1) state.SkipWithError("not every face served by one index");
    state.SetIterationTime(b.ms / 1000);
  }
}

void BM_SerialColdRequests(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(burst(false, "serial").ms / 1000);
}

BENCHMARK(BM_IndexBuildByScan)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_IndexFloorReadAndDecode)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_IndexLoadFromCache)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_CacheFloorReadAndCrc)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ColdFaceRequest)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_PngFloorSamePixels)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_CachedFaceRequest)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_ParallelColdRequests)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_SerialColdRequests)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

double ms_of(const bench::RecordingReporter& r, const std::string& prefix) {
  for (const auto& [name, ms] : r.ms)
    if (name.starts_with(prefix + "/")) return ms;
  return -1;
}

double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and CPU time of one run.
struct Took {
  double ms = 0, cpu_ms = 0;
};

// Times `body` alone: `prepare` runs first, and what the body gives is dropped after the clock.
template <class Prepare, class Body>
Took timed(Prepare prepare, Body body) {
  prepare();
  const double cpu_start = thread_cpu_ms();
  auto start = Clock::now();
  auto product = body();
  const Took took{ms_since(start), thread_cpu_ms() - cpu_start};
  benchmark::DoNotOptimize(product);
  return took;
}

// Medians of `rounds` runs of the work and of its floor, taken in turn: wall times, and CPU
// times, which a machine busy with other work sways less.
struct InTurn {
  Took work, floor;
  std::string line(std::string_view what, std::string_view floor_what, int decimals, std::string_view target) const {
    return fmt::format("{}: {:.{}f} ms; {}: {:.{}f} ms; ratio {:.2f} ({}); by CPU time {:.{}f} and {:.{}f} ms, ratio {:.2f}\n",
                       what, work.ms, decimals, floor_what, floor.ms, decimals, work.ms / floor.ms, target, work.cpu_ms,
                       decimals, floor.cpu_ms, decimals, work.cpu_ms / floor.cpu_ms);
  }
};

template <class Work, class Floor>
InTurn in_turn(int rounds, Work work, Floor floor) {
  std::vector<double> w, wc, f, fc;
  for (int i = 0; i < rounds; ++i) {
    const Took a = work(), b = timed([] {}, floor);
    w.push_back(a.ms), wc.push_back(a.cpu_ms), f.push_back(b.ms), fc.push_back(b.cpu_ms);
  }
  return InTurn{{bench::median(w), bench::median(wc)}, {bench::median(f), bench::median(fc)}};
}

void print_ratios(const bench::RecordingReporter& r) {
  auto& f = fixture();
  const InTurn build =
      in_turn(15, [&] { return timed([&] { fs::remove_all(f.cache_dir); }, build_index_by_scan); }, read_and_decode_files);
  const InTurn load = in_turn(101, [] { return timed([] {}, load_index_from_cache); }, read_cache_with_crc);
  ServiceRun run("cold_face_in_turn");
  (void)run.service.serve("/face/1");
  auto img = assets::decode_dds(f.head_dds);
  const InTurn cold = in_turn(
      31, [&] { return timed([&] { run.forget_face(1); }, [&] { return run.service.serve("/face/1"); }); },
      [&] { return assets::encode_png(*img); });
  std::cout << "\n"
            << build.line(fmt::format("index of {} files by scan", kFiles), "reading and decoding its files", 1,
                          "target at most 2, under 1000 ms")
            << load.line("index from its cache file", "reading it with its CRC-32", 2, "target at most 1.5, under 20 ms")
            << cold.line("cold face 256x256", "PNG encoding alone", 2, "target at most 1.5")
            << fmt::format("cached face: {:.3f} ms (target under 1)\n", ms_of(r, "BM_CachedFaceRequest"));
}

// The bursts taken in turn; the medians of their times, and the CPU each had.
void print_bursts() {
  std::vector<Burst> parallel, serial;
  for (int i = 0; i < 5; ++i) {
    parallel.push_back(burst(true, "parallel_in_turn"));
    serial.push_back(burst(false, "serial_in_turn"));
  }
  auto med = [](const std::vector<Burst>& v, auto field) {
    std::vector<double> x;
    for (const Burst& b : v) x.push_back(field(b));
    return bench::median(x);
  };
  auto wall = [](const Burst& b) { return b.ms; };
  auto cpu = [](const Burst& b) { return b.used.cpu_ms; };
  auto waits = [](const Burst& b) { return static_cast<double>(b.used.waits) / kHeads; };
  auto faults = [](const Burst& b) { return static_cast<double>(b.used.faults) / kHeads; };
  int opens = 0;
  for (const Burst& b : parallel) opens = std::max(opens, b.opens);
  const unsigned cpus = usable_cpus();
  const double p = med(parallel, wall), s = med(serial, wall), pc = med(parallel, cpu), sc = med(serial, cpu);
  std::cout << fmt::format("64 parallel cold requests: {:.1f} ms; 64 single ones / {} CPUs: {:.1f} ms; ratio {:.2f} "
                           "(target at most 2, one index open: {} at most)\n", p, cpus, s / cpus, p / (s / cpus), opens)
            << fmt::format("CPUs each burst had (its CPU time / its wall time): parallel {:.2f} of {}, single ones {:.2f}\n",
                           pc / p, cpus, sc / s)
            << fmt::format("CPU time: parallel {:.1f} ms, single ones {:.1f} ms; ratio {:.2f} (the wall ratio with {} CPUs free)\n",
                           pc, sc, pc / sc, cpus)
            << fmt::format("per request: waits {:.1f} parallel, {:.1f} single; page faults {:.0f} parallel, {:.0f} single\n",
                           med(parallel, waits), med(serial, waits), med(parallel, faults), med(serial, faults));
}

// Peak memory of one burst of 64 parallel cold requests, over what the process held before,
// in a child made after the fixture, so no earlier run's memory is reused.
void peak_memory() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_t pid = ::fork();
  if (pid == 0) {
    bench::reset_peak_memory();
    const std::size_t before = bench::status_kib("VmRSS:");
    Burst b = burst(true, "peak");
    std::string line = fmt::format("peak memory of 64 parallel cold requests: {:.1f} MiB over {:.1f} MiB before ({} index open)\n",
                                   static_cast<double>(bench::status_kib("VmHWM:") - before) / 1024, before / 1024.0, b.opens);
    (void)::write(fds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[256];
  ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  if (n > 0) std::cout << std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  fixture();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  print_bursts();
  peak_memory();
  benchmark::Shutdown();
  return 0;
}
