#include "vnk/platform/program_starter.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"

extern char** environ;

namespace vnk::platform {
namespace {

class SpawnStarter final : public ProgramStarter {
 public:
  std::expected<void, StartFailure> start(const std::filesystem::path& program,
                                          const std::filesystem::path& working_dir) const override {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    std::string arg0 = program.string();
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    const int err = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return std::unexpected(StartFailure{StartFailure::Kind::System, 0, core::os_error_text(err)});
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

}  // namespace vnk::platform
