// Reading the running game, against reading the same memory alone, both out of a child
// process: the module scan over a 256 MiB region of random bytes holding 1,000 code
// patterns, against the same region read in 16 MiB windows; and read_live_data with a known
// registry slot on tables of realistic size (3,000 competition objects, 480,000 bytes of
// standings, 30,000 fixtures, 8 MiB of player statistics, every record in use), against
// reading the same blocks alone. Each pair is timed in turns; the summary gives both ratios of
// the medians and the time and reads of one call. The document round trip of a result is
// timed on its own: read_live_data hands its decoded records over without it.
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_process.hpp"
#include "fake_process_list.hpp"
#include "overlay/live.hpp"
#include "support/game_layout.hpp"
#include "vnk/live/career.hpp"
#include "vnk/live/memory.hpp"

namespace {

using namespace vnk;

constexpr std::uint64_t kRegion = 256u << 20;
constexpr int kSites = 1000;

// ---- the child: it builds its memory, prints the addresses, then waits for its input to end ----

void wait_for_parent() {
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

int scan_child() {
  auto* region = new std::uint8_t[kRegion];
  std::mt19937_64 rng(7);
  for (std::uint64_t i = 0; i < kRegion; i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(region + i, &v, 8);
  }
  // 1,000 sites spread over the region; every third targets the slot, the rest ten others.
  const auto base = reinterpret_cast<std::uint64_t>(region);
  const std::uint64_t slot = base + kRegion / 2;
  for (int k = 0; k < kSites; ++k) {
    const std::uint64_t site = base + 4096 + static_cast<std::uint64_t>(k) * ((kRegion - 8192) / kSites);
    const std::uint64_t target = k % 3 == 0 ? slot : base + 64 * (1 + k % 10);
    const auto p = test::service_ref_pattern(site, target);
    std::memcpy(reinterpret_cast<void*>(site), p.data(), p.size());
  }
  std::printf("%llu %llu\n", static_cast<unsigned long long>(base), static_cast<unsigned long long>(slot));
  std::fflush(stdout);
  wait_for_parent();
  return 0;
}

test::GameLayout realistic_layout() {
  test::GameLayout g;
  g.compobjs.push_back({0, -1, 0, "", "FCE_Root"});
  std::vector<std::uint16_t> groups;
  for (std::int16_t c = 1; g.compobjs.size() + 10 <= 3000; ++c) {
    const auto comp = static_cast<std::int16_t>(g.compobjs.size());
    g.compobjs.push_back({c, 0, 3, fmt::format("C{}", c), "FCE_Competition"});
    g.compobjs.push_back({static_cast<std::int16_t>(1000 + comp), comp, 4, "", "FCE_League_Stage"});
    for (int k = 0; k < 8; ++k) {
      groups.push_back(static_cast<std::uint16_t>(g.compobjs.size()));
      g.compobjs.push_back({static_cast<std::int16_t>(2000 + g.compobjs.size()), static_cast<std::int16_t>(comp + 1), 5,
                            "", "FCE_Group"});
    }
  }
  while (g.compobjs.size() < 3000) g.compobjs.push_back({-1, 0, 6, "", "FCE_Unused"});
  for (int i = 0; i < 20'000; ++i) {
    const auto v = static_cast<std::uint8_t>(i % 19);
    g.standings.push_back({groups[static_cast<std::size_t>(i) % groups.size()], 100 + i, {v, 1, 2, v, 3}, {1, v, 0, 2, v},
                           static_cast<std::int16_t>(i % 90)});
  }
  for (int i = 0; i < 30'000; ++i) g.fixtures.push_back({groups[static_cast<std::size_t>(i) % groups.size()], i % 3 != 0, true});
  for (std::uint32_t i = 0; i < 8'388'560 / 92; ++i) {
    g.stats.push_back({100 + i % 20'000, 150'000 + i, static_cast<std::uint16_t>(1 + i % 300),
                       static_cast<std::uint16_t>(i % 3000), i % 4000, static_cast<std::uint16_t>(i % 30), 1, 0,
                       static_cast<std::uint8_t>(1 + i % 38), 1, 2, 0, 0, 0, 0});
  }
  g.user_team = 100;
  return g;
}

int tables_child() {
  test::LocalLayoutMemory memory;
  const test::WrittenLayout w = test::write_game_layout(memory, realistic_layout());
  const std::uint64_t slot = memory.allocate(8);
  memory.write_u64(slot, w.registry);
  std::printf("%llu\n", static_cast<unsigned long long>(slot));
  std::fflush(stdout);
  wait_for_parent();
  return 0;
}

// ---- the parent ----

struct Child {
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
  explicit Child(const char* mode) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl("/proc/self/exe", "live_bench", mode, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to = ::fdopen(in[1], "w");
    from = ::fdopen(out[0], "r");
  }
  ~Child() {
    if (to) std::fclose(to);  // the child's input ends: it exits
    if (from) std::fclose(from);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "live bench: " << what << "\n";
  std::exit(1);
}

// The system's reader with a count of its reads.
class CountingReader final : public platform::ProcessReader {
 public:
  explicit CountingReader(std::unique_ptr<platform::ProcessReader> inner) : inner_(std::move(inner)) {}
  std::uint32_t pid() const override { return inner_->pid(); }
  bool still_running() const override { return inner_->still_running(); }
  std::optional<std::vector<platform::ProcessModule>> modules() const override { return inner_->modules(); }
  bool read(std::uint64_t address, std::span<std::uint8_t> out) const override {
    ++reads;
    return inner_->read(address, out);
  }
  mutable std::atomic<long> reads{0};

 private:
  std::unique_ptr<platform::ProcessReader> inner_;
};

struct ScanFixture {
  Child child{"--scan-child"};
  std::uint64_t base = 0, slot = 0;
  std::unique_ptr<platform::ProcessReader> reader;
  ScanFixture() {
    unsigned long long b = 0, s = 0;
    if (!child.from || std::fscanf(child.from, "%llu %llu", &b, &s) != 2) fail("the scan child did not start");
    base = b, slot = s;
    reader = platform::system_process_memory().open(static_cast<std::uint32_t>(child.pid));
    if (!reader) fail("the scan child cannot be read");
  }
};
ScanFixture& scan_fixture() {
  static ScanFixture f;
  return f;
}

struct TablesFixture {
  Child child{"--tables-child"};
  std::uint64_t slot = 0;
  platform::FakeProcessList list;
  app::LiveReader reader;
  CountingReader* counting = nullptr;
  TablesFixture() {
    unsigned long long s = 0;
    if (!child.from || std::fscanf(child.from, "%llu", &s) != 1) fail("the tables child did not start");
    slot = s;
    list.entries = {{static_cast<std::uint32_t>(child.pid), "fc27.exe"}};
    auto inner = platform::system_process_memory().open(static_cast<std::uint32_t>(child.pid));
    if (!inner) fail("the tables child cannot be read");
    auto c = std::make_unique<CountingReader>(std::move(inner));
    counting = c.get();
    // A link whose slot is known, as after the first call.
    reader.link = app::GameLink{live::GameProcess{std::move(c), 0x1000, 0x1000}, slot};
  }
  // The blocks one call reads: the competition objects, standings, fixtures and statistics.
  std::vector<std::pair<std::uint64_t, std::size_t>> blocks() {
    const platform::ProcessReader& p = *reader.link->process.reader;
    const std::uint64_t c = *live::follow_pointer_chain(
        p, *live::lookup_game_registry(p, *live::read_u64(p, slot), live::kCompetitionServiceId), live::kCompetitionChain);
    const auto header = [&](std::uint64_t at, std::size_t record) {
      const std::uint64_t h = *live::read_u64(p, c + at);
      return std::pair(*live::read_u64(p, h + 8), *live::read_u32(p, h) * record);
    };
    const auto vector = [&](std::uint64_t at) {
      const std::uint64_t v = *live::read_u64(p, c + at);
      const std::uint64_t begin = *live::read_u64(p, v);
      return std::pair(begin, static_cast<std::size_t>(*live::read_u64(p, v + 8) - begin));
    };
    return {header(80, 48), vector(136), header(96, 24), vector(144)};
  }
  // What one call reads through: the child listed, the real memory, clock and wait.
  app::LiveSources sources() const {
    return {list, platform::system_process_memory(), platform::system_clock(), platform::system_timed_waiter()};
  }
};
TablesFixture& tables_fixture() {
  static TablesFixture f;
  return f;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Each benchmark times the system's work and its floor in turns, the one that goes first
// alternating, so that both meet the same machine load; the summary compares their medians.
std::vector<double> g_scan_ms, g_region_ms, g_call_ms, g_blocks_ms, g_document_ms;
double g_reads_per_call = 0;

// The floor of the scan: the same region through process_vm_readv in 16 MiB windows into
// one buffer.
void read_region_alone(const ScanFixture& f, std::vector<std::uint8_t>& buffer) {
  for (std::uint64_t o = 0; o < kRegion; o += live::kScanWindow) {
    const std::size_t n = std::min<std::uint64_t>(kRegion - o, live::kScanWindow + live::kPatternOverlap);
    iovec local{buffer.data(), n}, remote{reinterpret_cast<void*>(f.base + o), n};
    if (::process_vm_readv(f.child.pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n) && o + n <= kRegion) {
      fail("the region could not be read");
    }
  }
  benchmark::DoNotOptimize(buffer.data());
}

void BM_ModuleScanAgainstRead(benchmark::State& st) {
  ScanFixture& f = scan_fixture();
  std::vector<std::uint8_t> buffer(live::kScanWindow + live::kPatternOverlap);
  bool scan_first = true;
  for (auto _ : st) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      if ((turn == 0) == scan_first) {
        if (live::find_most_referenced_global(*f.reader, f.base, kRegion) != f.slot) fail("the scan missed the slot");
        g_scan_ms.push_back(ms_since(t0));
      } else {
        read_region_alone(f, buffer);
        g_region_ms.push_back(ms_since(t0));
      }
    }
    scan_first = !scan_first;
    st.SetIterationTime(g_scan_ms.back() / 1000.0);
  }
}

// The watcher reads every 4 s while the game runs: nothing of the last read is still in the
// processor's caches. Each timed call starts so.
void evict_caches() {
  static std::vector<std::uint8_t> sweep(64u << 20);
  for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<std::uint8_t>(sweep[i] + 1);
  benchmark::DoNotOptimize(sweep.data());
}

// The floor of a call: the four blocks it reads, read alone.
void read_blocks_alone(TablesFixture& f, const std::vector<std::pair<std::uint64_t, std::size_t>>& blocks) {
  const platform::ProcessReader& p = *f.reader.link->process.reader;
  for (const auto& [at, n] : blocks) {
    auto b = live::read_block(p, at, n);
    if (!b) fail("a block could not be read");
    benchmark::DoNotOptimize(b->data());
  }
}

void BM_ReadLiveDataAgainstBlocks(benchmark::State& st) {
  TablesFixture& f = tables_fixture();
  const auto blocks = f.blocks();
  long reads = 0, calls = 0;
  std::size_t slots = 0;
  bool call_first = true;
  for (auto _ : st) {
    for (int turn = 0; turn < 2; ++turn) {
      evict_caches();
      const long before = f.counting->reads;
      const auto t0 = Clock::now();
      if ((turn == 0) == call_first) {
        auto data = app::read_live_data(f.reader, f.sources());
        g_call_ms.push_back(ms_since(t0));
        if (!data) fail("no live data");
        slots = data->slots.size();
        reads += f.counting->reads - before;
        ++calls;
      } else {
        read_blocks_alone(f, blocks);
        g_blocks_ms.push_back(ms_since(t0));
      }
    }
    call_first = !call_first;
    st.SetIterationTime(g_call_ms.back() / 1000.0);
  }
  g_reads_per_call = static_cast<double>(reads) / static_cast<double>(calls);
  st.counters["reads_per_call"] = g_reads_per_call;
  st.counters["slots"] = static_cast<double>(slots);
}

// What building the document of a result and reading it back would add to each call.
void BM_DocumentRoundTrip(benchmark::State& st) {
  TablesFixture& f = tables_fixture();
  const auto data = app::read_live_data(f.reader, f.sources());
  if (!data) fail("no live data");
  for (auto _ : st) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(app::read_live_career_document(app::live_career_document(*data)));
    g_document_ms.push_back(ms_since(t0));
  }
}

BENCHMARK(BM_ModuleScanAgainstRead)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();
BENCHMARK(BM_ReadLiveDataAgainstBlocks)->Unit(benchmark::kMillisecond)->Iterations(200)->UseManualTime();
BENCHMARK(BM_DocumentRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--scan-child") return scan_child();
  if (argc == 2 && std::string(argv[1]) == "--tables-child") return tables_child();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::cout << "\n";
  if (!g_scan_ms.empty() && !g_region_ms.empty()) {
    const double scan = bench::median(g_scan_ms), region = bench::median(g_region_ms);
    std::cout << fmt::format("module scan of 256 MiB: median {:.1f} ms; the region read alone {:.1f} ms; ratio {:.2f} "
                             "(target at most 1.3)\n",
                             scan, region, scan / region);
  }
  if (!g_call_ms.empty() && !g_blocks_ms.empty()) {
    const double call = bench::median(g_call_ms), blocks = bench::median(g_blocks_ms);
    std::cout << fmt::format("read_live_data with a known slot: median {:.2f} ms (target under 40), {:.0f} reads a call; "
                             "the blocks read alone {:.2f} ms; ratio {:.2f} (target at most 2)\n",
                             call, g_reads_per_call, blocks, call / blocks);
  }
  if (!g_document_ms.empty()) {
    std::cout << fmt::format("the document of that result, built and read back: median {:.0f} ms\n", bench::median(g_document_ms));
  }
  benchmark::Shutdown();
  return 0;
}
