// Headless start-up: the program started with its loopback host and no display, timed from
// the start of the process to the first command's answer (get_settings, as the page's first
// call), then its resident and proportional memory once idle and the number of shared objects
// it maps. Beside it, in turns in the same run, the floor: a bare loopback HTTP server of the
// same HTTP library (bare_http_server.cpp) started and asked the same way.
//
// Left out: the browser and the page load; a start with a pack, saves or a Live Editor to
// find (the machine's own folders are searched as at any start, the app-data folder is new and
// empty); the desktop host (it needs a display); a second start handed over to the first.
//
//   vnk_startup_bench [--rounds=N] [--idle-ms=N] [--program=PATH] [--floor=PATH]
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sample {
  double start_ms = 0;     // process start to the first answer received
  double rss_mib = 0;      // VmRSS once idle
  double pss_mib = 0;      // Pss once idle
  int shared_objects = 0;  // distinct shared object files mapped once idle
};

// The environment of a headless start: the loopback host, no display, a fresh app-data folder.
std::vector<std::string> headless_environment(const fs::path& local_app_data) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    const std::string_view name = kv.substr(0, kv.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "VNK_SHELL" || name == "LOCALAPPDATA" ||
        name == "VNK_PACK")
      continue;
    env.emplace_back(kv);
  }
  env.push_back("VNK_SHELL=http");
  env.push_back("LOCALAPPDATA=" + local_app_data.string());
  return env;
}

double kib_field(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) return std::stod(line.substr(key.size())) / 1024.0;
  }
  return 0;
}

int shared_objects_mapped(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> files;
  std::string line;
  while (std::getline(in, line)) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string name = fs::path(line.substr(slash)).filename().string();
    if (name.ends_with(".so") || name.find(".so.") != std::string::npos) files.insert(line.substr(slash));
  }
  return static_cast<int>(files.size());
}

// One line of the child's standard output, waiting until `deadline`.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

// Starts `program`, waits for its address line, calls get_settings with the line's token, and
// measures it once idle.
std::optional<Sample> measure(const fs::path& program, int idle_ms, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::vector<std::string> env = headless_environment(scratch);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program.string();
  char* argv[] = {arg0.data(), nullptr};

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const Clock::time_point t0 = Clock::now();
  const int spawned = posix_spawn(&pid, arg0.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return std::nullopt;
  }

  std::optional<Sample> sample;
  const std::optional<std::string> address = read_line(out[0], t0 + std::chrono::seconds(60));
  const std::string prefix = "http://127.0.0.1:";
  if (address && address->starts_with(prefix) && address->find("#token=") != std::string::npos) {
    const int port = std::stoi(address->substr(prefix.size()));
    const std::string token = address->substr(address->find("#token=") + 7);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    auto answer =
        client.Post("/ipc/get_settings", httplib::Headers{{"X-Vantora-Token", token}}, "{}", "application/json");
    const Clock::time_point t1 = Clock::now();
    if (answer && answer->status == 200) {
      sample = Sample{};
      sample->start_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
      std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
      const std::string proc = "/proc/" + std::to_string(pid);
      sample->rss_mib = kib_field(proc + "/status", "VmRSS:");
      sample->pss_mib = kib_field(proc + "/smaps_rollup", "Pss:");
      sample->shared_objects = shared_objects_mapped(pid);
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(out[0]);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return sample;
}

struct Summary {
  double median = 0, low = 0, high = 0;
};
Summary summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  const std::size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

template <class F>
std::vector<double> field(const std::vector<Sample>& samples, F f) {
  std::vector<double> out;
  for (const Sample& s : samples) out.push_back(f(s));
  return out;
}

void report(const char* what, const char* unit, const std::vector<double>& program, const std::vector<double>& floor) {
  const Summary p = summarize(program), f = summarize(floor);
  std::printf("  %-32s program %8.2f %s [%.2f-%.2f]   floor %8.2f %s [%.2f-%.2f]   ratio %.2fx\n", what, p.median, unit,
              p.low, p.high, f.median, unit, f.low, f.high, f.median > 0 ? p.median / f.median : 0.0);
}

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--" + name + "=")) return a.substr(name.size() + 3);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::stoi(option(argc, argv, "rounds", "15"));
  const int idle_ms = std::stoi(option(argc, argv, "idle-ms", "1500"));
  const fs::path program = option(argc, argv, "program", VNK_PROGRAM);
  const fs::path floor = option(argc, argv, "floor", VNK_BARE_SERVER);
  const fs::path scratch = fs::temp_directory_path() / ("vnk_startup_bench_" + std::to_string(::getpid()));

  std::vector<Sample> by_program, by_floor;
  for (int r = 0; r < rounds; ++r) {
    // In turns, each going first every other round.
    for (int k = 0; k < 2; ++k) {
      const bool program_turn = (r + k) % 2 == 0;
      auto s = measure(program_turn ? program : floor, idle_ms, scratch);
      if (!s) {
        std::fprintf(stderr, "%s did not answer\n", (program_turn ? program : floor).c_str());
        return 1;
      }
      (program_turn ? by_program : by_floor).push_back(*s);
    }
  }
  std::printf("Headless start-up, %d rounds in turns, median [min-max]; memory %d ms after the answer\n", rounds,
              idle_ms);
  std::printf("  program: %s (VNK_SHELL=http, no display)\n  floor:   %s\n", program.c_str(), floor.c_str());
  report("start-up to first answer", "ms ", field(by_program, [](const Sample& s) { return s.start_ms; }),
         field(by_floor, [](const Sample& s) { return s.start_ms; }));
  report("idle resident memory (RSS)", "MiB", field(by_program, [](const Sample& s) { return s.rss_mib; }),
         field(by_floor, [](const Sample& s) { return s.rss_mib; }));
  report("idle proportional memory (PSS)", "MiB", field(by_program, [](const Sample& s) { return s.pss_mib; }),
         field(by_floor, [](const Sample& s) { return s.pss_mib; }));
  report("shared objects mapped", "   ",
         field(by_program, [](const Sample& s) { return static_cast<double>(s.shared_objects); }),
         field(by_floor, [](const Sample& s) { return static_cast<double>(s.shared_objects); }));
  return 0;
}
