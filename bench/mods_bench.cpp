// The launch's heavy steps at real scale. Hash verification of a pack with 8 GiB of tagged mod
// files (real data, written once, warm in the page cache) against its floor timed in turns with
// it: OpenSSL's SHA-256 over the same files read in 1 MiB pieces into one warm buffer, on one
// thread as the program hashes. Left out of the floor: listing the mods, reading their tags,
// the library's records of what was verified. Then the first open of a pack with 500 mod files
// into a library on the same file system (hard links).
#include "bench_dir.hpp"
#include "bench_process.hpp"
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include "mods.hpp"
#include "mods_hash.hpp"
#include "vnk/core/files.hpp"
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

// The program's verification of every tagged mod, its record of the last check removed first.
double verify_ms(Fixture& f, const platform::Machine& machine) {
  fs::remove(f.hashed.mm_dir / "da_kiem_ma_bam.txt");
  std::vector<std::string> warnings;
  const auto t0 = std::chrono::steady_clock::now();
  launch::StepOutcome r = launch::verify_mod_hashes(f.hashed, f.hashed_library, std::nullopt, false, machine, warnings);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (r.status != launch::StepStatus::Done) throw std::runtime_error(r.detail);
  return ms;
}

// The floor: OpenSSL's SHA-256 of each file, read into a buffer kept from file to file.
double floor_ms(const Fixture& f, std::vector<char>& buf) {
  const auto t0 = std::chrono::steady_clock::now();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned char all = 0;
  for (const std::string& path : f.hashed_files) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) throw std::runtime_error("cannot hash " + path);
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) EVP_DigestUpdate(ctx, buf.data(), static_cast<std::size_t>(n));
    ::close(fd);
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    all ^= digest[0];
  }
  EVP_MD_CTX_free(ctx);
  benchmark::DoNotOptimize(all);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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

BENCHMARK(BM_FirstOpen500Mods)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  {
    Fixture& f = fixture();
    const platform::Machine machine = platform::system_machine();
    std::vector<char> buf(kMiB);
    std::vector<double> ours, floor;
    (void)verify_ms(f, machine);  // one warm-up of each: the files in the page cache
    (void)floor_ms(f, buf);
    for (int i = 0; i < 3; ++i) {
      ours.push_back(verify_ms(f, machine));
      floor.push_back(floor_ms(f, buf));
    }
    const double a = bench::median(ours);
    const double b = bench::median(floor);
    std::cout << fmt::format("\nhash verification of 8 GiB: {:.0f} ms; OpenSSL SHA-256 over the same files: {:.0f} ms "
                             "({:.0f} MB/s); medians of 3 in turns\n",
                             a, b, static_cast<double>(kHashedBytes) / 1e3 / b)
              << fmt::format("ratio {:.2f} (target at most 1.1)\n", a / b);
  }
  if (const auto open = reporter.time_of("BM_FirstOpen500Mods"))
    std::cout << fmt::format("first open of 500 mods (hard links): {:.1f} ms (target under 1000)\n", *open);
  benchmark::Shutdown();
  return 0;
}
