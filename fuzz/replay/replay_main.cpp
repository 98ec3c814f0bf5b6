// Runs a fuzz target without libFuzzer, with any compiler (the test build): every input given,
// then, until the time given has passed, inputs made from them by small random changes
// (mutate.hpp). A sanitizer report, a broken property or an input running past its time limit
// ends the process with a failure; the input is first written to <prefix>crash-input, which a
// later run given that file reproduces.
//
//   fuzz_<name> [-max_total_time=SECONDS] [-seed=N] [-timeout=SECONDS] [-artifact_prefix=P]
//               FILE_OR_FOLDER...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mutate.hpp"

#if defined(__has_include) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define VNK_HAS_SANITIZER_HOOKS 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

struct Options {
  unsigned seconds = 0;
  std::uint64_t seed = 1;
  unsigned timeout = 60;
  std::string artifact_prefix = "./";
  std::vector<fs::path> paths;
};

// The input being run and where it goes when the process ends on it; set before each run so
// that the handlers below need neither locks nor allocation.
const char* g_data = nullptr;
std::size_t g_size = 0;
char g_crash_file[4096];

void write_current_input() {
  if (g_data == nullptr) return;  // not during a run: a leak report at exit
  const int fd = ::open(g_crash_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  for (std::size_t done = 0; done < g_size;) {
    const ssize_t n = ::write(fd, g_data + done, g_size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  constexpr std::string_view note = "fuzz: the input that failed is written to ";
  (void)!::write(2, note.data(), note.size());
  (void)!::write(2, g_crash_file, std::strlen(g_crash_file));
  (void)!::write(2, "\n", 1);
}

extern "C" void on_fatal_signal(int sig) {
  if (sig == SIGALRM) {
    constexpr std::string_view note = "fuzz: an input ran past its time limit\n";
    (void)!::write(2, note.data(), note.size());
  }
  write_current_input();
  ::signal(sig == SIGALRM ? SIGABRT : sig, SIG_DFL);
  ::raise(sig == SIGALRM ? SIGABRT : sig);
}

// With a sanitizer, its own handlers report faults and then call back here.
void install_handlers() {
  for (int sig : {SIGABRT, SIGALRM}) ::signal(sig, on_fatal_signal);
#ifdef VNK_HAS_SANITIZER_HOOKS
  __sanitizer_set_death_callback(write_current_input);
#else
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, on_fatal_signal);
#endif
}

bool parse_flag(std::string_view arg, std::string_view name, std::string& value) {
  if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=') return false;
  value = std::string(arg.substr(name.size() + 1));
  return true;
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string v;
    if (parse_flag(arg, "-max_total_time", v)) {
      o.seconds = static_cast<unsigned>(std::stoul(v));
    } else if (parse_flag(arg, "-seed", v)) {
      o.seed = std::stoull(v);
    } else if (parse_flag(arg, "-timeout", v)) {
      o.timeout = static_cast<unsigned>(std::stoul(v));
    } else if (parse_flag(arg, "-artifact_prefix", v)) {
      o.artifact_prefix = v;
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "fuzz: flag %s ignored\n", argv[i]);
    } else {
      o.paths.emplace_back(arg);
    }
  }
  return o;
}

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files given and those directly inside the folders given, each folder in name order.
std::vector<std::string> read_inputs(const std::vector<fs::path>& paths) {
  std::vector<std::string> inputs;
  for (const fs::path& p : paths) {
    std::vector<fs::path> files;
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p)) {
        if (e.is_regular_file()) files.push_back(e.path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(p);
    }
    for (const fs::path& f : files) inputs.push_back(file_bytes(f));
  }
  return inputs;
}

void run_one(const std::string& input, unsigned timeout) {
  g_data = input.data();
  g_size = input.size();
  ::alarm(timeout);
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  ::alarm(0);
  g_data = nullptr;
  g_size = 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  std::snprintf(g_crash_file, sizeof g_crash_file, "%scrash-input", o.artifact_prefix.c_str());
  install_handlers();
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  std::vector<std::string> inputs = read_inputs(o.paths);
  if (inputs.empty()) inputs.emplace_back();
  std::size_t max_size = 64;
  for (const std::string& in : inputs) max_size = std::max(max_size, in.size() + 64);

  const auto start = std::chrono::steady_clock::now();
  for (const std::string& in : inputs) run_one(in, o.timeout);
  std::size_t runs = inputs.size();
  std::mt19937_64 rng(o.seed);
  const auto deadline = start + std::chrono::seconds(o.seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    run_one(vnk::fuzz::mutate(inputs[rng() % inputs.size()], inputs, max_size, rng), o.timeout);
    ++runs;
  }
  std::printf("fuzz: %zu inputs clean (%zu given, seed %llu)\n", runs, inputs.size(),
              static_cast<unsigned long long>(o.seed));
  return 0;
}
