#include "vnk/platform/program_starter.hpp"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <vector>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

#ifndef _WIN32
extern char** environ;
#endif

namespace vnk::platform {
#ifndef _WIN32
namespace {

std::expected<void, StartFailure> system_failure(int err) {
  return std::unexpected(StartFailure{StartFailure::Kind::System, 0, core::os_error_text(err)});
}

class SpawnStarter final : public ProgramStarter {
 public:
  std::expected<void, StartFailure> start(const std::filesystem::path& program,
                                          const std::filesystem::path& working_dir) const override {
    std::vector<std::string> args;
    bool search_path = false;
    if (is_windows_program(program)) {
      const char* runner = std::getenv("VNK_EXE_RUNNER");
      if (!runner || !*runner)
        return std::unexpected(StartFailure{StartFailure::Kind::System, 0,
                                            windows_program_refused_text(core::path_text(program))});
      args = {runner, program.string()};
      search_path = true;
    } else {
      args = {program.string()};
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    pid_t pid = 0;
    const int err = search_path ? ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                                : ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return system_failure(err);
    auto reaper = core::spawn_thread("reap", 64 * 1024, [pid] { ::waitpid(pid, nullptr, 0); });
    if (reaper) reaper->detach();
    return {};
  }
};

}  // namespace

const ProgramStarter& system_program_starter() {
  static const SpawnStarter s;
  return s;
}
#endif

bool is_windows_program(const std::filesystem::path& program) {
  return core::ascii_iequals(core::path_text(program.extension()), ".exe");
}

std::string windows_program_refused_text(std::string_view program) {
  return "Không chạy được chương trình Windows trên máy này: " + std::string(program);
}

}  // namespace vnk::platform
