// The running processes on Windows, from a Toolhelp snapshot.
#ifdef _WIN32

#include <windows.h>
#include <tlhelp32.h>

#include "vnk/core/text.hpp"
#include "vnk/platform/process_list.hpp"

namespace vnk::platform {
namespace {

class ToolhelpProcessList final : public ProcessList {
 public:
  std::vector<ProcessEntry> processes() const override {
    std::vector<ProcessEntry> out;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // A failed snapshot gives an empty list, which callers cannot tell from a list without
    // processes.
    if (snapshot == INVALID_HANDLE_VALUE) return out;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    // szExeFile is the file name without its folder. The parent id may name a process that has
    // ended, and Windows may have given that id to another one since.
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
      out.push_back({static_cast<std::uint32_t>(entry.th32ProcessID), core::wide_to_utf8(entry.szExeFile),
                     static_cast<std::uint32_t>(entry.th32ParentProcessID)});
    ::CloseHandle(snapshot);
    return out;
  }
};

}  // namespace

const ProcessList& system_process_list() {
  static const ToolhelpProcessList p;
  return p;
}

}  // namespace vnk::platform

#endif
