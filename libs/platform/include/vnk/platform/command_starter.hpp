// Starting system programs with arguments (the file manager, the browser) without waiting.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vnk::platform {

struct StartRequest {
  std::string program;             // e.g. "explorer.exe" or a full path
  std::vector<std::string> args;   // each quoted by the Windows rules when the line is built
  // When set, passed verbatim as the whole argument text instead of quoting `args`.
  std::optional<std::string> raw_arguments;
  std::optional<std::filesystem::path> working_dir;
  bool no_window = false;          // CREATE_NO_WINDOW
};

class CommandStarter {
 public:
  virtual ~CommandStarter() = default;
  // Starts the program and returns at once; the error is the system's text.
  virtual std::expected<void, std::string> start(const StartRequest& request) = 0;
};

// The Windows command-line form of one argument (quotes and backslashes as the C runtime
// reads them back).
std::string quote_windows_arg(std::string_view arg);
// The argument text of a request: raw_arguments, or the quoted args joined by blanks.
std::string windows_arguments(const StartRequest& request);

// On Windows: a program named without a folder is a system program, started from the Windows folder
// (never searched for, so a file of that name in the program's folder or the working folder is
// never started); a program with a folder is started from that file. On Linux: "explorer.exe" opens the folder or address with xdg-open; other Windows
// programs run through the command in VNK_EXE_RUNNER when it is set, else fail.
CommandStarter& system_command_starter();

#ifdef _WIN32
// The file that starts `program`: a bare name ("explorer.exe") in the Windows folder, any other
// path as it is. Empty when the Windows folder cannot be read.
std::filesystem::path windows_program_file(std::string_view program);
#endif

}  // namespace vnk::platform
