// Starting programs on Windows: CreateProcessW with the command line built by the one quoting
// routine, the child left running on its own.
#ifdef _WIN32

#include <windows.h>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"

namespace vnk::platform {
namespace {

class WindowsCommandStarter final : public CommandStarter {
 public:
  std::expected<void, std::string> start(const StartRequest& r) override {
    // The program is searched for as the system searches a command line's first word.
    std::string line = quote_windows_arg(r.program);
    const std::string args = windows_arguments(r);
    if (!args.empty()) line += ' ' + args;
    std::wstring command = core::utf8_to_wide(line);
    std::wstring cwd = r.working_dir ? r.working_dir->wstring() : std::wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (r.no_window ? CREATE_NO_WINDOW : 0);
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          r.working_dir ? cwd.c_str() : nullptr, &startup, &info))
      return std::unexpected(core::windows_error_text(::GetLastError()));
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return {};
  }
};

}  // namespace

CommandStarter& system_command_starter() {
  static WindowsCommandStarter s;
  return s;
}

}  // namespace vnk::platform

#endif
