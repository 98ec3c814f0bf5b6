// Starting a program with arguments and keeping hold of its process: the system's start, the
// shell's start for a program whose manifest asks for elevation, and the program's own start
// again once an installer that replaces it has ended.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/platform/program_starter.hpp"

namespace vnk::platform {

// A started process, held open while a copy of this lives (Windows: its handle). Empty when the
// system gave none (the shell's start of a document, Linux, fakes).
struct StartedProcess {
  std::shared_ptr<void> handle;
};

struct ProcessStartRequest {
  std::filesystem::path program;  // the program's file, by its full path
  std::vector<std::string> args;  // each quoted by the Windows rules when the line is built
  std::filesystem::path working_dir;
};

// The system error of a start that needs elevation (ERROR_ELEVATION_REQUIRED).
inline constexpr std::int64_t kElevationRequired = 740;

// The two ways the system starts a program; tests give their own.
class ProcessStarts {
 public:
  virtual ~ProcessStarts() = default;
  // The plain start (Windows: CreateProcessW on the file). A failure is of kind System, with
  // the system's error code in `code` and its text.
  virtual std::expected<StartedProcess, StartFailure> create(const ProcessStartRequest& request) const = 0;
  // The shell's start with the "open" verb (Windows: ShellExecuteExW), which asks the user for
  // elevation when the program's manifest wants it.
  virtual std::expected<StartedProcess, StartFailure> shell_open(const ProcessStartRequest& request) const = 0;
};

// The plain start, and the shell's start when the plain one answers that the program needs
// elevation.
std::expected<StartedProcess, StartFailure> start_process(const ProcessStarts& starts, const ProcessStartRequest& request);

// Windows: CreateProcessW and ShellExecuteExW. Linux: the command starter's start (a Windows
// program through VNK_EXE_RUNNER), no process kept, and no shell start.
const ProcessStarts& system_process_starts();

// Starting the program again after an installer that replaces its file.
class Relauncher {
 public:
  virtual ~Relauncher() = default;
  // Arranges that the program starts again, with this process's command line, once the
  // installer and this process have ended; nothing of it runs from the program's file
  // meanwhile. `helper_dir` is a private folder outside the program's folder (the installer's).
  // Answers false when nothing was arranged (no process to wait for): the caller restarts the
  // program itself.
  virtual std::expected<bool, std::string> after(const StartedProcess& installer,
                                                 const std::filesystem::path& helper_dir) const = 0;
};

// Windows: a copy of the program in `helper_dir`, started with the switch below, waits for the
// installer and for this process, then starts the program's file again. Linux: answers false.
const Relauncher& system_relauncher();

// The switch of the waiting copy: "<copy> --restart-after-install <installer> <program process>
// <program file> <command line>", the two processes as inherited handles in decimal.
inline constexpr std::string_view kRestartAfterInstallSwitch = "--restart-after-install";

// Windows: the waiting copy's work; its exit code (0 when the program was started again).
int run_restart_waiter(const std::vector<std::string>& args);

}  // namespace vnk::platform
