// The installer's download: the updater's own path (streamed into the private file, the
// signature checked by reading the file back) against the floor, a bare libcurl transfer written
// to a file and hashed as it arrives, both for a 400 MiB installer served in pieces without a
// length over the loopback. Reported per run: the time, and the peak of resident memory above
// what the process held before (peak_MiB), which must stay a few MiB whatever the size.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sodium.h>

#include "bench_process.hpp"
#include "vnk/update/updater.hpp"

namespace {

using namespace vnk;
namespace fs = std::filesystem;

constexpr std::size_t kInstallerBytes = 400u << 20;
constexpr std::size_t kBlock = 64 * 1024;

// The installer: one block of noise over and over, made piece by piece as it is sent.
const std::string& block() {
  static const std::string b = [] {
    std::string out(kBlock, '\0');
    std::uint32_t x = 12345;
    for (char& c : out) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
    return out;
  }();
  return b;
}

std::string base64(const unsigned char* data, std::size_t n) {
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A key, and the minisign signature ("ED", over the BLAKE2b-512) of the installer.
struct Signed {
  std::string public_b64;
  std::string signature_b64;
};

Signed sign_installer() {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk;
  crypto_sign_keypair(pk.data(), sk.data());
  const std::array<unsigned char, 8> key_id = {1, 2, 3, 4, 5, 6, 7, 8};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  for (std::size_t sent = 0; sent < kInstallerBytes; sent += kBlock)
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block().data()), kBlock);
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
  crypto_generichash_final(&state, hash.data(), hash.size());
  std::array<unsigned char, crypto_sign_BYTES> sig;
  crypto_sign_detached(sig.data(), nullptr, hash.data(), hash.size(), sk.data());
  const std::string comment = "version:9.9.9";
  std::string global_message(reinterpret_cast<const char*>(sig.data()), sig.size());
  global_message += comment;
  std::array<unsigned char, crypto_sign_BYTES> global;
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                       global_message.size(), sk.data());
  std::string sig_line = "ED";
  sig_line.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
  sig_line.append(reinterpret_cast<const char*>(sig.data()), sig.size());
  std::string key_line = "Ed";
  key_line.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
  key_line.append(reinterpret_cast<const char*>(pk.data()), pk.size());
  auto b64 = [](const std::string& s) { return base64(reinterpret_cast<const unsigned char*>(s.data()), s.size()); };
  const std::string key_file = "untrusted comment: bench key\n" + b64(key_line) + "\n";
  const std::string sig_file = "untrusted comment: bench\n" + b64(sig_line) + "\ntrusted comment: " + comment + "\n" +
                               base64(global.data(), global.size()) + "\n";
  return {b64(key_file), b64(sig_file)};
}

struct Site {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  Site() {
    server.Get("/setup.exe", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= kInstallerBytes) {
          sink.done();
          return true;
        }
        return sink.write(block().data(), kBlock);
      });
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Site() {
    server.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/setup.exe"; }
};

Site& site() {
  static Site s;
  return s;
}
const Signed& installer_signature() {
  static const Signed s = sign_installer();
  return s;
}

// Runs `work` once per iteration and reports its peak resident memory above the start.
template <class Work>
void measure_peak(benchmark::State& state, Work work) {
  double peak_mib = 0;
  for (auto _ : state) {
    bench::reset_peak_memory();
    const std::size_t before = bench::status_kib("VmRSS:");
    if (!work()) state.SkipWithError("the download failed");
    const std::size_t peak = bench::status_kib("VmHWM:");
    peak_mib = std::max(peak_mib, (static_cast<double>(peak) - static_cast<double>(before)) / 1024.0);
  }
  state.counters["peak_MiB"] = peak_mib;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInstallerBytes));
}

void BM_InstallerDownloadAndCheck(benchmark::State& state) {
  update::UpdaterSettings settings;
  settings.public_key = installer_signature().public_b64;
  settings.allow_http = true;
  settings.user_agent = "Vantora-Bench";
  const update::FoundUpdate found{"9.9.8", "9.9.9", std::nullopt, std::nullopt,
                                  update::FeedEntry{site().url(), installer_signature().signature_b64}};
  measure_peak(state, [&] {
    auto file = update::InstallerFile::create(fs::temp_directory_path(), found.version);
    if (!file) return false;
    auto written = update::download_installer(settings, found, *file, nullptr);
    return written && *written == kInstallerBytes && update::verify_installer(settings, found, *file).has_value();
  });
}

// The floor: libcurl's bytes written straight to a file and hashed as they come.
struct Floor {
  int fd = -1;
  crypto_generichash_state hash;
};

std::size_t floor_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* f = static_cast<Floor*>(user);
  const std::size_t n = size * count;
  if (::write(f->fd, data, n) != static_cast<ssize_t>(n)) return 0;
  crypto_generichash_update(&f->hash, reinterpret_cast<const unsigned char*>(data), n);
  return n;
}

void BM_FloorCurlToFile(benchmark::State& state) {
  const std::string url = site().url();
  measure_peak(state, [&] {
    const fs::path file = fs::temp_directory_path() / ("vnk_bench_floor_" + std::to_string(::getpid()));
    Floor f;
    f.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    crypto_generichash_init(&f.hash, nullptr, 0, crypto_generichash_BYTES_MAX);
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, floor_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &f);
    const bool ok = curl_easy_perform(c) == CURLE_OK;
    curl_easy_cleanup(c);
    ::close(f.fd);
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash_final(&f.hash, digest.data(), digest.size());
    std::error_code ec;
    const bool whole = fs::file_size(file, ec) == kInstallerBytes;
    fs::remove(file, ec);
    return ok && whole;
  });
}

// In turns: the floor, the updater, the floor again.
BENCHMARK(BM_FloorCurlToFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InstallerDownloadAndCheck)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FloorCurlToFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)installer_signature();
  (void)site();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
