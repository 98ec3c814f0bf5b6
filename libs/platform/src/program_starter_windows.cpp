// Starting a program on Windows: CreateProcessW in the working folder, and the shell's "open"
// verb when the program asks for elevation.
#ifdef _WIN32

#include "vnk/platform/process_start.hpp"
#include "vnk/platform/program_starter.hpp"

namespace vnk::platform {
namespace {

class WindowsProgramStarter final : public ProgramStarter {
 public:
  std::expected<void, StartFailure> start(const std::filesystem::path& program,
                                          const std::filesystem::path& working_dir) const override {
    auto started = start_process(system_process_starts(), {.program = program, .working_dir = working_dir});
    if (!started) return std::unexpected(started.error());
    return {};
  }
};

}  // namespace

const ProgramStarter& system_program_starter() {
  static const WindowsProgramStarter s;
  return s;
}

}  // namespace vnk::platform

#endif
