/*
 * Finds the Edge program and runs it as processes whose handles stay open in held_. start() files
 * each handle under its process id, running() asks that handle without waiting, and release()
 * closes it; the mutex guards the map. Windows reuses no process id while a handle to the process
 * is open, so an id from start() keeps its meaning until release() or the destructor.
 */
#ifdef _WIN32

#include "browser_windows.hpp"

#include <windows.h>
#include <shlobj.h>

#include "browser_registry_windows.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"

namespace vnk::shell {

namespace fs = std::filesystem;

std::optional<fs::path> edge_program(const platform::Registry& registry) {
  std::error_code ec;
  if (auto named = edge_from_app_paths(registry)) {
    const fs::path edge = core::path_from_utf8(*named);
    // The entry can outlive the program it names. With `ec` given, a failed look answers false
    // instead of throwing, and the known folders are tried next.
    if (edge.is_absolute() && fs::is_regular_file(edge, ec)) return edge;
  }
  for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFilesX86, FOLDERID_ProgramFiles}) {
    PWSTR folder = nullptr;
    if (FAILED(::SHGetKnownFolderPath(id, 0, nullptr, &folder))) continue;
    const fs::path edge = fs::path(folder) / L"Microsoft" / L"Edge" / L"Application" / L"msedge.exe";
    ::CoTaskMemFree(folder);
    if (fs::is_regular_file(edge, ec)) return edge;
  }
  return std::nullopt;
}

// Closing a handle does not end its process: a browser still running goes on.
WindowsBrowserStarter::~WindowsBrowserStarter() {
  for (auto& [pid, handle] : held_) ::CloseHandle(handle);
}

std::expected<std::uint32_t, std::string> WindowsBrowserStarter::start(const std::vector<std::string>& args) {
  platform::StartRequest request;
  request.program = core::path_text(program_);
  request.args = args;
  // CreateProcessW may write into the command line, so it gets a buffer of its own; the quoted
  // program comes first, as argument zero.
  std::wstring line = core::utf8_to_wide(platform::quote_windows_arg(request.program) + ' ' +
                                         platform::windows_arguments(request));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The program is named by its full path: nothing is searched for.
  if (!::CreateProcessW(program_.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                        nullptr, &startup, &info))
    return std::unexpected(core::windows_error_text(::GetLastError()));
  ::CloseHandle(info.hThread);
  std::lock_guard l(m_);
  held_[info.dwProcessId] = info.hProcess;
  return static_cast<std::uint32_t>(info.dwProcessId);
}

bool WindowsBrowserStarter::running(std::uint32_t pid) {
  std::lock_guard l(m_);
  auto it = held_.find(pid);
  // A wait of 0 ms times out just while the process runs; an id that is not held counts as ended.
  return it != held_.end() && ::WaitForSingleObject(it->second, 0) == WAIT_TIMEOUT;
}

void WindowsBrowserStarter::release(std::uint32_t pid) {
  std::lock_guard l(m_);
  auto it = held_.find(pid);
  if (it == held_.end()) return;
  ::CloseHandle(it->second);
  held_.erase(it);
}

}  // namespace vnk::shell

#endif  // _WIN32
