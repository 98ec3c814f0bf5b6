// Game images at real scale, each against a floor measured in the same run:
// - the asset index built by scanning a tree of 50,000 legacy files (zlib and zstd manifests,
//   every toc read by the full scan) against reading and decoding the tree's files alone;
// - the index loaded from its cache file against reading that file and its CRC-32;
// - a cold face request (a 256 × 256 BC3 head, zstd) end to end against PNG encoding alone of
//   the same pixels, and the same face served from the image cache;
// - 64 parallel cold requests of a fresh data state against 64 single ones divided by the
//   cores, with the number of index opens and the peak memory.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <zlib.h>

#include "bench_dir.hpp"
#include "bench_process.hpp"
#include "image_service.hpp"
#include "support/dds_writer.hpp"
#include "support/game_data_tree.hpp"
#include "vnk/assets/blocks.hpp"
#include "vnk/assets/cache.hpp"
#include "vnk/assets/dds.hpp"
#include "vnk/assets/index.hpp"
#include "vnk/core/files.hpp"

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

void BM_IndexBuildByScan(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(f.cache_dir);
    state.ResumeTiming();
    auto index = assets::build_asset_index(f.game, f.cache_dir, assets::IndexMode::Game, libs());
    if (!index || index->entries.size() != kFiles) state.SkipWithError("index build failed");
    benchmark::DoNotOptimize(index);
  }
}

// The same files read, and the same metadata chunks decoded, without parsing anything.
void BM_IndexFloorReadAndDecode(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& p : f.read_files) bytes += core::read_file(p)->size();
    for (const auto& c : f.coded) {
      int fd = ::open((f.game / c.cas_file).c_str(), O_RDONLY | O_CLOEXEC);
      std::string raw(c.spot.size, '\0');
      ssize_t n = ::pread(fd, raw.data(), raw.size(), c.spot.offset);
      ::close(fd);
      if (n != static_cast<ssize_t>(raw.size())) state.SkipWithError("short read");
      bytes += assets::decode_blocks(nullptr, raw, c.decoded_size)->size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_IndexLoadFromCache(benchmark::State& state) {
  auto& f = fixture();
  const fs::path file = f.cache_dir / "vnk_assets_v1_game.bin";
  for (auto _ : state) {
    auto content = assets::read_asset_cache(file, assets::make_cache_header(f.game, assets::IndexMode::Game));
    if (!content) state.SkipWithError("cache refused");
    benchmark::DoNotOptimize(content);
  }
}

void BM_CacheFloorReadAndCrc(benchmark::State& state) {
  const fs::path file = fixture().cache_dir / "vnk_assets_v1_game.bin";
  for (auto _ : state) {
    auto bytes = core::read_file(file);
    benchmark::DoNotOptimize(crc32_z(0, reinterpret_cast<const Bytef*>(bytes->data()), bytes->size()));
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
    fs::copy_file(fixture().cache_dir / "vnk_assets_v1_game.bin", app / "muc_luc_game" / "vnk_assets_v1_game.bin");
  }
};

void BM_ColdFaceRequest(benchmark::State& state) {
  ServiceRun run("cold_face");
  if (run.service.serve("/face/1").status != 200) state.SkipWithError("no face");  // index open, state made
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator(run.app / "anh_game")) fs::remove_all(e.path() / "f1.png");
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

struct Burst {
  double ms = 0;
  double cpu_ms = 0;  // CPU time of the whole process meanwhile
  int opens = 0;
  int served = 0;
};

double process_cpu_ms() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// The CPUs the last parallel burst had, its CPU time over its wall time: on a shared machine
// (or with the scheduler grouping a session's threads) far fewer than the cores.
double parallel_cpus = 0;

// 64 requests of distinct faces on a fresh data state, on `threads` threads.
Burst burst(int threads, const std::string& name) {
  ServiceRun run(name);
  std::atomic<int> next{1}, served{0};
  auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_cpu_ms();
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&] {
      for (int id; (id = next++) <= kHeads;) served += run.service.serve(fmt::format("/face/{}", id)).status == 200;
    });
  for (auto& th : pool) th.join();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return Burst{ms, process_cpu_ms() - cpu_start, run.opens.load(), served.load()};
}

void BM_ParallelColdRequests(benchmark::State& state) {
  for (auto _ : state) {
    Burst b = burst(kHeads, "parallel");
    if (b.served != kHeads || b.opens != 1) state.SkipWithError("not every face served by one index");
    state.SetIterationTime(b.ms / 1000);
    parallel_cpus = b.cpu_ms / b.ms;
  }
}

void BM_SerialColdRequests(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(burst(1, "serial").ms / 1000);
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

void summary(const bench::RecordingReporter& r) {
  const double build = ms_of(r, "BM_IndexBuildByScan"), read = ms_of(r, "BM_IndexFloorReadAndDecode");
  const double load = ms_of(r, "BM_IndexLoadFromCache"), crc = ms_of(r, "BM_CacheFloorReadAndCrc");
  const double cold = ms_of(r, "BM_ColdFaceRequest"), png = ms_of(r, "BM_PngFloorSamePixels");
  const double cached = ms_of(r, "BM_CachedFaceRequest");
  const double parallel = ms_of(r, "BM_ParallelColdRequests"), serial = ms_of(r, "BM_SerialColdRequests");
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::cout << fmt::format("\nindex of {} files by scan: {:.1f} ms; reading and decoding its files: {:.1f} ms; ratio {:.2f} "
                           "(target at most 2, under 1000 ms)\n", kFiles, build, read, build / read)
            << fmt::format("index from its cache file: {:.2f} ms; reading it with its CRC-32: {:.2f} ms; ratio {:.2f} "
                           "(target at most 1.5, under 20 ms)\n", load, crc, load / crc)
            << fmt::format("cold face 256x256: {:.2f} ms; PNG encoding alone: {:.2f} ms; ratio {:.2f} (target at most 1.5)\n",
                           cold, png, cold / png)
            << fmt::format("cached face: {:.3f} ms (target under 1)\n", cached)
            << fmt::format("64 parallel cold requests: {:.1f} ms; 64 single ones / {} cores: {:.1f} ms; ratio {:.2f} "
                           "(target at most 2, one index open)\n", parallel, cores, serial / cores, parallel / (serial / cores))
            << fmt::format("CPUs the parallel burst had (its CPU time / its wall time): {:.2f} of {}\n", parallel_cpus, cores);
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
    Burst b = burst(kHeads, "peak");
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
  summary(reporter);
  peak_memory();
  benchmark::Shutdown();
  return 0;
}
