// Starting programs on Windows with their process kept: CreateProcessW, ShellExecuteExW for a
// program that needs elevation, and the waiting copy that starts the program again after an
// installer has replaced it.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <charconv>
#include <cstdint>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"
#include "vnk/platform/process_start.hpp"

namespace vnk::platform {
namespace {

namespace fs = std::filesystem;

// ShellExecuteExW's code for a start the user refused at the elevation prompt.
constexpr std::intptr_t kRefusedAtPrompt = 5;
// The waiting copy waits this long for the installer (which may wait for the user), and this
// long for the program that started it to end.
constexpr DWORD kInstallerWaitMs = 2 * 60 * 60 * 1000;
constexpr DWORD kProgramEndWaitMs = 60 * 1000;
constexpr wchar_t kWaiterName[] = L"vantora-restart.exe";

StartedProcess own(HANDLE h) {
  if (!h) return {};
  return StartedProcess{std::shared_ptr<void>(h, [](void* p) { ::CloseHandle(p); })};
}

std::string argument_text(const std::vector<std::string>& args) {
  StartRequest r;
  r.args = args;
  return windows_arguments(r);
}

std::wstring command_line(const fs::path& program, const std::vector<std::string>& args) {
  std::string line = quote_windows_arg(core::path_text(program));
  if (const std::string rest = argument_text(args); !rest.empty()) line += ' ' + rest;
  return core::utf8_to_wide(line);
}

fs::path this_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return fs::path(path);
    }
    path.resize(path.size() * 2);
  }
}

class WindowsProcessStarts final : public ProcessStarts {
 public:
  std::expected<StartedProcess, StartFailure> create(const ProcessStartRequest& r) const override {
    std::wstring line = command_line(r.program, r.args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(r.program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         r.working_dir.empty() ? nullptr : r.working_dir.c_str(), &startup, &info)) {
      ::CloseHandle(info.hThread);
      return own(info.hProcess);
    }
    const DWORD err = ::GetLastError();
    return std::unexpected(StartFailure{StartFailure::Kind::System, err, core::windows_error_text(err)});
  }

  std::expected<StartedProcess, StartFailure> shell_open(const ProcessStartRequest& r) const override {
    const std::wstring parameters = core::utf8_to_wide(argument_text(r.args));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = r.program.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = r.working_dir.empty() ? nullptr : r.working_dir.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return own(info.hProcess);
    const DWORD err = ::GetLastError();
    const auto code = reinterpret_cast<std::intptr_t>(info.hInstApp);
    if (err == ERROR_CANCELLED || code == kRefusedAtPrompt)
      return std::unexpected(StartFailure{StartFailure::Kind::ElevationRefused, code, ""});
    return std::unexpected(
        StartFailure{StartFailure::Kind::ShellExecuteFailed, code > 0 && code <= 32 ? code : std::int64_t(err), ""});
  }
};

// A handle of this process that the waiting copy inherits, for waiting only.
HANDLE inheritable(HANDLE source) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), source, ::GetCurrentProcess(), &copy, SYNCHRONIZE, TRUE, 0)) return nullptr;
  return copy;
}

// Starts the copy with exactly the two handles inherited.
std::expected<void, std::string> start_waiter(const fs::path& copy, const fs::path& dir, std::wstring line,
                                              HANDLE installer, HANDLE program) {
  HANDLE inherited[] = {installer, program};
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
    return std::unexpected(core::windows_error_text(::GetLastError()));
  std::expected<void, std::string> result;
  if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
    result = std::unexpected(core::windows_error_text(::GetLastError()));
  } else {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                         dir.c_str(), &startup.StartupInfo, &info)) {
      ::CloseHandle(info.hThread);
      ::CloseHandle(info.hProcess);
    } else {
      result = std::unexpected(core::windows_error_text(::GetLastError()));
    }
  }
  ::DeleteProcThreadAttributeList(attributes);
  return result;
}

class WindowsRelauncher final : public Relauncher {
 public:
  std::expected<bool, std::string> after(const StartedProcess& installer, const fs::path& helper_dir) const override {
    if (!installer.handle) return false;
    const fs::path self = this_program();
    if (self.empty()) return std::unexpected(core::windows_error_text(::GetLastError()));
    // The copy runs from the private folder, so nothing runs from the program's file while the
    // installer replaces it.
    const fs::path copy = helper_dir / kWaiterName;
    if (!::CopyFileW(self.c_str(), copy.c_str(), TRUE)) return std::unexpected(core::windows_error_text(::GetLastError()));
    HANDLE installer_handle = inheritable(installer.handle.get());
    HANDLE program_handle = inheritable(::GetCurrentProcess());
    std::expected<bool, std::string> result = true;
    if (!installer_handle || !program_handle) {
      result = std::unexpected(core::windows_error_text(::GetLastError()));
    } else {
      const auto number = [](HANDLE h) { return std::to_string(reinterpret_cast<std::uintptr_t>(h)); };
      const std::wstring line =
          command_line(copy, {std::string(kRestartAfterInstallSwitch), number(installer_handle), number(program_handle),
                              core::path_text(self), core::wide_to_utf8(::GetCommandLineW())});
      if (auto started = start_waiter(copy, helper_dir, line, installer_handle, program_handle); !started)
        result = std::unexpected(started.error());
    }
    if (installer_handle) ::CloseHandle(installer_handle);
    if (program_handle) ::CloseHandle(program_handle);
    return result;
  }
};

HANDLE handle_argument(const std::string& text) {
  std::uintptr_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return nullptr;
  return reinterpret_cast<HANDLE>(value);
}

}  // namespace

const ProcessStarts& system_process_starts() {
  static const WindowsProcessStarts s;
  return s;
}

const Relauncher& system_relauncher() {
  static const WindowsRelauncher r;
  return r;
}

int run_restart_waiter(const std::vector<std::string>& args) {
  if (args.size() != 6 || args[1] != kRestartAfterInstallSwitch) return 2;
  // Handles this copy did not inherit fail the wait at once: the start then comes at once too.
  for (auto [index, wait] : {std::pair{2, kInstallerWaitMs}, std::pair{3, kProgramEndWaitMs}}) {
    if (HANDLE h = handle_argument(args[index])) {
      ::WaitForSingleObject(h, wait);
      ::CloseHandle(h);
    }
  }
  const fs::path program = core::path_from_utf8(args[4]);
  std::wstring line = core::utf8_to_wide(args[5]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        program.parent_path().c_str(), &startup, &info))
    return 1;
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return 0;
}

}  // namespace vnk::platform

#endif
