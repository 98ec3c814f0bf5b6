// Reading a career save at real scale (a payload near 18 MiB: `players` with 20,000 rows of
// 152 fields, `teamplayerlinks` with 25,000 rows, the other tables of the edition, plus the
// edited names of two squad files) against its floor (bench_floor.hpp: the save read and
// decoded into warm buffers and its payload CRC'd, each squad file's index and names table read
// and CRC'd), timed in turns with the read. Left out of the floor: the tables' parsing and
// every page the read touches fresh. After the benchmarks a summary gives the ratio, and the
// peak memory and time of one read in a fresh child process (first touch of every page
// included on both sides there).
#include "bench_process.hpp"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <zstd.h>

#include "bench_floor.hpp"
#include "bench_save.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/crc.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace {

using namespace vnk::bench;

namespace fs = std::filesystem;
using namespace vnk;

struct Fixture {
  fs::path dir;
  fs::path save;
  std::vector<fs::path> squads;
  std::vector<SquadNamesPlace> places;  // of each squad file's names table
  std::size_t payload_size = 0;
  std::size_t save_size = 0;
};


[[noreturn]] void fail(const std::string& what) {
  std::cerr << "save bench: " << what << "\n";
  std::exit(1);
}

test::SyntheticSaveOptions fixture_options() { return bench::real_scale_save(2); }

Fixture fixture_in(const fs::path& dir) {
  Fixture f;
  f.dir = dir;
  f.save = dir / "CmMgrC20260715";
  for (std::size_t i = 0; i < fixture_options().squad_files; ++i) f.squads.push_back(dir / fmt::format("Squads{}", i));
  return f;
}

// Child mode: writes the fixture's files and the payload size into `dir`.
int make_fixture_child(const fs::path& dir) {
  const test::SyntheticSave s = test::make_synthetic_save(save::embedded_file("data/meta.json"), fixture_options());
  const Fixture f = fixture_in(dir);
  bool ok = core::write_file(f.save, s.save).has_value();
  for (std::size_t i = 0; i < s.squad_files.size(); ++i) ok = ok && core::write_file(f.squads[i], s.squad_files[i]).has_value();
  ok = ok && core::write_file(dir / "payload_size.txt", std::to_string(s.payload_size)).has_value();
  return ok ? 0 : 1;
}

// The fixture is made by a child process, so that this process's heap holds nothing of the
// generator's work when the reads are timed.
Fixture make_fixture() {
  const fs::path dir = fs::temp_directory_path() / fmt::format("vnk_save_bench_{}", ::getpid());
  fs::create_directories(dir);
  if (!run_self({"--make-fixture", dir.string()})) fail("the fixture could not be made");
  Fixture f = fixture_in(dir);
  auto size = core::read_file(dir / "payload_size.txt");
  if (!size) fail(size.error());
  f.payload_size = std::stoull(*size);
  f.save_size = fs::file_size(f.save);
  for (const fs::path& p : f.squads) f.places.push_back(squad_names_place(p));
  return f;
}

Fixture& fixture() {
  static Fixture f = make_fixture();
  return f;
}

// What the analysis does with the files: the save kept, the edited names of each squad file.
std::size_t read_save_and_squads(const Fixture& f) {
  auto save = save::read_career_save(f.save, core::GameEdition::Fc27);
  if (!save) fail(save.error().message());
  save::NameResolver names = save::new_name_resolver(core::GameEdition::Fc27);
  for (const fs::path& p : f.squads) {
    if (auto ok = save::read_squad_file_names(names, p, core::GameEdition::Fc27); !ok) fail(ok.error().message());
  }
  return save->decompressed_len + names.edited.size();
}

void BM_ReadCareerSaveAndSquads(benchmark::State& state) {
  const Fixture& f = fixture();
  (void)read_save_and_squads(f);  // the embedded tables are loaded once per process
  for (auto _ : state) benchmark::DoNotOptimize(read_save_and_squads(f));
  state.counters["payload_MiB"] = static_cast<double>(f.payload_size) / (1024.0 * 1024.0);
}

// The floor (bench_floor.hpp) over the save and each squad file.
std::uint32_t floor_work(const Fixture& f, CareerFloor& floor) {
  std::uint32_t crc = floor.save_part(f.save);
  for (std::size_t i = 0; i < f.squads.size(); ++i) crc ^= floor.squad_part(f.squads[i], f.places[i]);
  return crc;
}

void BM_FloorReadDecodeCrc(benchmark::State& state) {
  const Fixture& f = fixture();
  CareerFloor floor;
  for (auto _ : state) benchmark::DoNotOptimize(floor_work(f, floor));
}

BENCHMARK(BM_ReadCareerSaveAndSquads)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorReadDecodeCrc)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Child mode: one read (or the floor's work) in a fresh process; writes
// "<peak KiB> <baseline KiB> <ms>" to `out`.
int cold_child(int argc, char** argv) {
  Fixture f;
  const fs::path out = argv[2];
  const bool floor = std::string(argv[3]) == "floor";
  f.save = argv[4];
  for (int i = 5; i < argc; ++i) {
    f.squads.push_back(argv[i]);
    f.places.push_back(squad_names_place(argv[i]));
  }
  CareerFloor floor_buffers;
  (void)save::new_name_resolver(core::GameEdition::Fc27);
  const std::size_t baseline = status_kib("VmRSS:");
  reset_peak_memory();
  const auto start = std::chrono::steady_clock::now();
  if (floor) {
    benchmark::DoNotOptimize(floor_work(f, floor_buffers));
  } else {
    benchmark::DoNotOptimize(read_save_and_squads(f));
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const std::size_t peak = status_kib("VmHWM:");
  std::ofstream(out) << peak << " " << baseline << " " << ms << "\n";
  return 0;
}

struct ColdRead {
  std::size_t peak_kib = 0;  // growth of the resident size over the read
  double ms = 0;
};

// One read (or the floor's work) in a fresh child process: its peak memory and its time with
// first-touch costs.
std::optional<ColdRead> measure_cold(const Fixture& f, bool floor) {
  const fs::path out = f.dir / "cold.txt";
  std::vector<std::string> args = {"--cold-child", out.string(), floor ? "floor" : "read", f.save.string()};
  for (const auto& s : f.squads) args.push_back(s.string());
  if (!run_self(args)) return std::nullopt;
  std::ifstream in(out);
  std::size_t peak = 0, baseline = 0;
  double ms = 0;
  if (!(in >> peak >> baseline >> ms) || peak < baseline) return std::nullopt;
  return ColdRead{peak - baseline, ms};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--cold-child") return cold_child(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--make-fixture") return make_fixture_child(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  Fixture& f = fixture();
  const double payload_mib = static_cast<double>(f.payload_size) / (1024.0 * 1024.0);
  std::cout << fmt::format("\npayload {:.2f} MiB (save file {:.2f} MiB, {} squad files)\n", payload_mib,
                           static_cast<double>(f.save_size) / (1024.0 * 1024.0), f.squads.size());
  {
    std::vector<double> reads, floors;
    CareerFloor floor;
    (void)read_save_and_squads(f);
    (void)floor_work(f, floor);
    for (int i = 0; i < 9; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(read_save_and_squads(f));
      reads.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(floor_work(f, floor));
      floors.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const double read = median(reads), least = median(floors);
    std::cout << fmt::format("read_career_save + both databases + squad files' names: {:.1f} ms\n", read)
              << fmt::format("floor (warm buffers: save read, decoded, payload CRC'd; squad index and names table read "
                             "and CRC'd; {} CRC), in turns: {:.1f} ms\n",
                             program_crc_is_faster() ? "the program's" : "zlib's", least)
              << fmt::format("ratio {:.2f} (medians of 9 in turns)\n", read / least);
  }
  const auto cold = measure_cold(f, false);
  const auto cold_floor = measure_cold(f, true);
  if (cold && cold_floor) {
    const double mib = static_cast<double>(cold->peak_kib) / 1024.0;
    std::cout << fmt::format("peak memory of one read: {:.1f} MiB = {:.2f} x payload (target under 6)\n", mib,
                             mib / payload_mib)
              << fmt::format("in a fresh process (first touch of every page included): read {:.1f} ms, floor {:.1f} ms, "
                             "ratio {:.2f}\n",
                             cold->ms, cold_floor->ms, cold->ms / cold_floor->ms);
  } else {
    std::cout << "peak memory: not measured\n";
  }
  std::error_code ec;
  fs::remove_all(f.dir, ec);
  benchmark::Shutdown();
  return 0;
}
