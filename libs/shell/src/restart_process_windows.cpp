// Windows: a new process of the same program with the same command line, then this one ends.
// The new start reaches the single-instance guard long after this process is gone.
#ifdef _WIN32

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_common.hpp"

namespace vnk::shell {

void restart_process() {
  std::wstring exe(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  exe.resize(n < exe.size() ? n : 0);
  std::wstring line = ::GetCommandLineW();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::fflush(nullptr);
  if (!exe.empty() &&
      ::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
  }
  std::_Exit(0);
}

}  // namespace vnk::shell

#endif  // _WIN32
