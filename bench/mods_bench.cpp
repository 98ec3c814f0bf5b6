// The launch's heavy steps at real scale. Hash verification of a pack with 8 GiB of tagged mod
// files (real data, written once) against `sha256sum` over the same files in the same run, and
// the first open of a pack with 500 mod files into a library on the same file system (hard
// links). A summary after the benchmarks gives the ratio of the two hash times.
#include "bench_dir.hpp"
#include "bench_process.hpp"
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "vnk/core/files.hpp"
#include "vnk/launch/mods.hpp"
#include "vnk/launch/mods_hash.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vnk;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kHashedBytes = 8192 * kMiB;
constexpr int kHashedFiles = 16;
constexpr int kOpenedFiles = 500;

fs::path bench_root() { return vnk::bench::bench_dir(fmt::format("vnk_mods_bench_{}", ::getpid())); }

// Bytes that do not repeat within a file: a xorshift stream, with each block stamped by file
// and block number so no two blocks of the fixture are equal.
void write_data_file(const fs::path& path, std::uint64_t size, std::uint32_t file_no, std::vector<char>& block) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  for (std::uint64_t done = 0, n = 0; done < size; ++n) {
    const std::uint64_t stamp = (static_cast<std::uint64_t>(file_no) << 32) | n;
    std::memcpy(block.data(), &stamp, sizeof stamp);
    const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
    for (std::size_t off = 0; off < len;) {
      ssize_t w = ::write(fd, block.data() + off, len - off);
      if (w <= 0) throw std::runtime_error("cannot write " + path.string());
      off += static_cast<std::size_t>(w);
    }
    done += len;
  }
  ::close(fd);
}

std::vector<char> random_block(std::size_t size) {
  std::vector<char> block(size);
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(block.data() + i, &x, 8);
  }
  return block;
}

// A pack folder with FIFA Mod Manager, the pack code and its mods folder.
launch::PackInfo make_pack(const fs::path& root, const std::string& code) {
  fs::create_directories(root / "mm" / "mod_cua_bo" / code);
  (void)core::write_file(root / "mm" / "FIFA Mod Manager.exe", "MZ");
  (void)core::write_file(root / "mm" / "ma_goi.txt", code);
  launch::PackInfo p;
  p.root = p.main_dir = root;
  p.mm_dir = root / "mm";
  p.le_dir = root / "le";
  p.pack_id = code;
  return p;
}

struct Fixture {
  fs::path dir;
  launch::PackInfo hashed;  // 8 GiB of tagged mods
  fs::path hashed_library;
  std::vector<std::string> hashed_files;
  launch::PackInfo opened;  // 500 small mods
  fs::path opened_library;

  Fixture() : dir(bench_root()) {
    hashed = make_pack(dir / "hashed", "H1");
    hashed_library = dir / "hashed_library";
    fs::create_directories(hashed_library);
    std::vector<char> block = random_block(64 * kMiB);
    const fs::path own = hashed.mm_dir / "mod_cua_bo" / "H1";
    for (int i = 0; i < kHashedFiles; ++i) {
      const fs::path plain = own / fmt::format("mod{:02}.tmp", i);
      write_data_file(plain, kHashedBytes / kHashedFiles, static_cast<std::uint32_t>(i), block);
      const std::string tag = launch::mod_hash_tag({plain}).value();
      const fs::path tagged = own / fmt::format("mod{:02} [{}].fifamod", i, tag);
      fs::rename(plain, tagged);
      hashed_files.push_back(tagged.string());
    }

    opened = make_pack(dir / "opened", "O1");
    const fs::path opened_own = opened.mm_dir / "mod_cua_bo" / "O1";
    std::vector<char> small = random_block(64 * 1024);
    for (int i = 0; i < kOpenedFiles; ++i) {
      const fs::path mod = opened_own / fmt::format("mod{:03}.fifamod", i);
      write_data_file(mod, small.size(), static_cast<std::uint32_t>(i), small);
      opened.mods.push_back(mod);
    }
    opened_library = dir / "c" / "FIFA Mod Manager" / "Mods" / "FC27";
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_VerifyModHashes(benchmark::State& state) {
  Fixture& f = fixture();
  const platform::Machine machine = platform::system_machine();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(f.hashed.mm_dir / "da_kiem_ma_bam.txt");
    std::vector<std::string> warnings;
    state.ResumeTiming();
    launch::StepOutcome r = launch::verify_mod_hashes(f.hashed, f.hashed_library, std::nullopt, false, machine, warnings);
    if (r.status != launch::StepStatus::Done) state.SkipWithError(r.detail.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHashedBytes));
}

void BM_Sha256sum(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<std::string> args = {"sha256sum"};
  args.insert(args.end(), f.hashed_files.begin(), f.hashed_files.end());
  for (auto _ : state) {
    if (!bench::run_program(args)) {
      state.SkipWithError("sha256sum failed or cannot be started");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHashedBytes));
}

void BM_FirstOpen500Mods(benchmark::State& state) {
  Fixture& f = fixture();
  const platform::Machine machine = platform::system_machine();
  const launch::ModLibrary library{f.opened_library, launch::ModLibrarySource::FromConfig};
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(f.opened_library, ec);
    fs::remove(f.opened.mm_dir / "da_mo_lan_dau.txt", ec);
    state.ResumeTiming();
    launch::ModSyncResult r = launch::sync_mod_library(f.opened, library, false, machine);
    if (r.status != launch::StepStatus::Done || !r.detail.starts_with("Lần đầu")) state.SkipWithError(r.detail.c_str());
  }
}

BENCHMARK(BM_VerifyModHashes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FirstOpen500Mods)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.time_of("BM_VerifyModHashes");
  const auto theirs = reporter.time_of("BM_Sha256sum");
  if (ours && theirs) {
    std::cout << fmt::format("\nhash verification of 8 GiB: {:.0f} ms; sha256sum over the same files: {:.0f} ms\n",
                             *ours, *theirs)
              << fmt::format("ratio {:.2f} (target at most 1.1)\n", *ours / *theirs);
  }
  if (const auto open = reporter.time_of("BM_FirstOpen500Mods"))
    std::cout << fmt::format("first open of 500 mods (hard links): {:.1f} ms (target under 1000)\n", *open);
  benchmark::Shutdown();
  return 0;
}
