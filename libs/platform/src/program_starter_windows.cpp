// Starting a program on Windows: CreateProcessW in the working folder, and the shell's "open"
// verb when the program asks for elevation.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"
#include "vnk/platform/program_starter.hpp"

namespace vnk::platform {
namespace {

// The system error of a start that needs elevation (ERROR_ELEVATION_REQUIRED).
constexpr DWORD kElevationRequired = 740;
// ShellExecuteW's answer for a start the user refused at the elevation prompt.
constexpr std::intptr_t kRefusedAtPrompt = 5;

std::expected<void, StartFailure> start_elevated(const std::filesystem::path& program,
                                                 const std::filesystem::path& working_dir) {
  const auto result = reinterpret_cast<std::intptr_t>(
      ::ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, working_dir.c_str(), SW_SHOWNORMAL));
  if (result > 32) return {};
  if (result == kRefusedAtPrompt) return std::unexpected(StartFailure{StartFailure::Kind::ElevationRefused, result, ""});
  return std::unexpected(StartFailure{StartFailure::Kind::ShellExecuteFailed, result, ""});
}

class WindowsProgramStarter final : public ProgramStarter {
 public:
  std::expected<void, StartFailure> start(const std::filesystem::path& program,
                                          const std::filesystem::path& working_dir) const override {
    std::wstring command = core::utf8_to_wide(quote_windows_arg(core::path_text(program)));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         working_dir.empty() ? nullptr : working_dir.c_str(), &startup, &info)) {
      ::CloseHandle(info.hThread);
      ::CloseHandle(info.hProcess);
      return {};
    }
    const DWORD err = ::GetLastError();
    if (err == kElevationRequired) return start_elevated(program, working_dir);
    return std::unexpected(StartFailure{StartFailure::Kind::System, 0, core::windows_error_text(err)});
  }
};

}  // namespace

const ProgramStarter& system_program_starter() {
  static const WindowsProgramStarter s;
  return s;
}

}  // namespace vnk::platform

#endif
