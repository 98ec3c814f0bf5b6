/*
 * Finds the running program's executable path and process id, through the Windows API or,
 * elsewhere, through /proc and getpid.
 */
#include "update/own_program.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <string>

namespace vnk::app {

#ifdef _WIN32
std::optional<std::filesystem::path> own_executable() {
  std::wstring path(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // Zero means failure, and a count equal to the buffer size means the path was cut off, so
  // neither yields a path.
  if (n == 0 || n >= path.size()) return std::nullopt;
  path.resize(n);
  return std::filesystem::path(path);
}

std::uint32_t own_process_id() { return ::GetCurrentProcessId(); }
#else
std::optional<std::filesystem::path> own_executable() {
  std::error_code ec;
  // The error code overload keeps a failed read from throwing; it becomes nullopt.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe;
}

std::uint32_t own_process_id() { return static_cast<std::uint32_t>(::getpid()); }
#endif

}  // namespace vnk::app
