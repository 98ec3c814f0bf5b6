// Helpers of the benchmark programs that measure work in fresh child processes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace vnk::bench {

// Runs a program found on PATH (or by its path) and waits for it; true when it exits with 0.
// `quiet` sends its standard output to /dev/null; `cwd` is its working folder when not empty.
inline bool run_program(std::vector<std::string> args, bool quiet = true, const std::filesystem::path& cwd = {}) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs this program again with `args`; true when it exits with 0.
inline bool run_self(std::vector<std::string> args) {
  args.insert(args.begin(), "/proc/self/exe");
  return run_program(std::move(args), false);
}

// A size in KiB from /proc/self/status ("VmRSS:", "VmHWM:"); 0 when absent.
inline std::size_t status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) return std::stoul(line.substr(std::string(key).size()));
  }
  return 0;
}

// Resets the peak resident size to the current size.
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The median of some times; 0 for none.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Keeps the real time per iteration of every run, in milliseconds, by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of the benchmark `name` (its arguments and settings after a '/'), if it ran.
  std::optional<double> time_of(const std::string& name) const {
    for (const auto& [k, v] : ms) {
      if (k == name || k.starts_with(name + "/")) return v;
    }
    return std::nullopt;
  }
  std::map<std::string, double> ms;
};

}  // namespace vnk::bench
