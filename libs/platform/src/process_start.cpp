#include "vnk/platform/process_start.hpp"

#include "vnk/core/files.hpp"
#include "vnk/platform/command_starter.hpp"

namespace vnk::platform {

std::expected<StartedProcess, StartFailure> start_process(const ProcessStarts& starts, const ProcessStartRequest& request) {
  auto started = starts.create(request);
  if (started || started.error().kind != StartFailure::Kind::System || started.error().code != kElevationRequired)
    return started;
  return starts.shell_open(request);
}

#ifndef _WIN32
namespace {

class LinuxProcessStarts final : public ProcessStarts {
 public:
  std::expected<StartedProcess, StartFailure> create(const ProcessStartRequest& r) const override {
    StartRequest request{.program = core::path_text(r.program), .args = r.args};
    if (!r.working_dir.empty()) request.working_dir = r.working_dir;
    if (auto ok = system_command_starter().start(request); !ok)
      return std::unexpected(StartFailure{StartFailure::Kind::System, 0, ok.error()});
    return StartedProcess{};
  }
  std::expected<StartedProcess, StartFailure> shell_open(const ProcessStartRequest& r) const override { return create(r); }
};

class LinuxRelauncher final : public Relauncher {
 public:
  std::expected<bool, std::string> after(const StartedProcess&, const std::filesystem::path&) const override {
    return false;
  }
};

}  // namespace

const ProcessStarts& system_process_starts() {
  static const LinuxProcessStarts s;
  return s;
}

const Relauncher& system_relauncher() {
  static const LinuxRelauncher r;
  return r;
}

int run_restart_waiter(const std::vector<std::string>&) { return 1; }
#endif

}  // namespace vnk::platform
