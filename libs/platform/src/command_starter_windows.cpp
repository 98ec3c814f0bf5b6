// Starting programs on Windows: CreateProcessW with the command line built by the one quoting
// routine, the child left running on its own.
#ifdef _WIN32

#include <windows.h>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"

namespace vnk::platform {
namespace {

// When the buffer is large enough the call returns the length without the terminator, otherwise
// the size it needs with it. So n below the size is the answer, and any other n is the size for
// the next try. Empty when the call fails.
std::filesystem::path windows_folder() {
  std::wstring dir(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = ::GetWindowsDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
    if (n == 0) return {};
    if (n < dir.size()) {
      dir.resize(n);
      return std::filesystem::path(dir);
    }
    dir.resize(n);
  }
}

class WindowsCommandStarter final : public CommandStarter {
 public:
  std::expected<void, std::string> start(const StartRequest& r) override {
    const std::filesystem::path file = windows_program_file(r.program);
    if (file.empty()) return std::unexpected(core::windows_error_text(::GetLastError()));
    std::string line = quote_windows_arg(core::path_text(file));
    const std::string args = windows_arguments(r);
    if (!args.empty()) line += ' ' + args;
    // CreateProcessW may write into the command line, so it gets a modifiable buffer of its own.
    std::wstring command = core::utf8_to_wide(line);
    std::wstring cwd = r.working_dir ? r.working_dir->wstring() : std::wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (r.no_window ? CREATE_NO_WINDOW : 0);
    // The file is passed separately, so the system does not search for it; the line repeats it as
    // the program's first argument. A null folder means the caller's current one.
    if (!::CreateProcessW(file.c_str(), command.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          r.working_dir ? cwd.c_str() : nullptr, &startup, &info))
      return std::unexpected(core::windows_error_text(::GetLastError()));
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return {};
  }
};

}  // namespace

// A bare name such as explorer.exe is placed in the Windows folder; one with a folder or drive is
// kept as given.
std::filesystem::path windows_program_file(std::string_view program) {
  const std::filesystem::path given = core::path_from_utf8(program);
  if (given.has_parent_path() || given.has_root_name()) return given;
  const std::filesystem::path windows = windows_folder();
  return windows.empty() ? windows : windows / given;
}

CommandStarter& system_command_starter() {
  static WindowsCommandStarter s;
  return s;
}

}  // namespace vnk::platform

#endif
