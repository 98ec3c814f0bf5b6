// Starting another program without waiting for it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vnk::platform {

struct StartFailure {
  enum class Kind {
    ElevationRefused,    // the program needs elevation and the user said no at the prompt
    ShellExecuteFailed,  // the elevated start failed otherwise; `code` is ShellExecuteW's result
    System,              // the plain start failed; `system_error` is the system's text
  };
  Kind kind = Kind::System;
  std::int64_t code = 0;
  std::string system_error;
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts the program with no arguments in `working_dir`, not waited for. On Windows a start
  // refused for want of elevation is retried through the shell's "open" verb.
  virtual std::expected<void, StartFailure> start(const std::filesystem::path& program,
                                                  const std::filesystem::path& working_dir) const = 0;
};

// A Windows program by its name: the extension ".exe", ASCII case ignored.
bool is_windows_program(const std::filesystem::path& program);
// The failure text for a Windows program on a machine that cannot start one.
std::string windows_program_refused_text(std::string_view program);

// On Linux: posix_spawn in the working folder; a detached thread reaps the child. A Windows
// program runs through the command named by VNK_EXE_RUNNER (given the program as its one
// argument); without that variable its start fails with windows_program_refused_text. On
// Windows: CreateProcessW in the working folder, then ShellExecuteW with the "open" verb when
// the start fails with ERROR_ELEVATION_REQUIRED.
const ProgramStarter& system_program_starter();

}  // namespace vnk::platform
