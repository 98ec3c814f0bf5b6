// Another process's memory on Windows: a process handle taken at open (so the opened process
// is never confused with a later one of the same id), its modules from a Toolhelp snapshot,
// reads through ReadProcessMemory.
#ifdef _WIN32

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <thread>

#include "vnk/core/text.hpp"
#include "vnk/platform/process_memory.hpp"
#include "module_snapshot_windows.hpp"

namespace vnk::platform {

HANDLE take_module_snapshot(const std::function<HANDLE()>& take, int tries, std::chrono::milliseconds pause) {
  for (int n = 1;; ++n) {
    const HANDLE snapshot = take();
    if (snapshot != INVALID_HANDLE_VALUE) return snapshot;
    // A process that is starting or loading a module answers these for a moment.
    const DWORD error = ::GetLastError();
    if (n >= tries || (error != ERROR_BAD_LENGTH && error != ERROR_PARTIAL_COPY)) return INVALID_HANDLE_VALUE;
    std::this_thread::sleep_for(pause);
  }
}

namespace {

class WindowsProcessReader final : public ProcessReader {
 public:
  WindowsProcessReader(std::uint32_t pid, HANDLE process) : pid_(pid), process_(process) {}
  ~WindowsProcessReader() override { ::CloseHandle(process_); }
  WindowsProcessReader(const WindowsProcessReader&) = delete;
  WindowsProcessReader& operator=(const WindowsProcessReader&) = delete;

  std::uint32_t pid() const override { return pid_; }
  bool still_running() const override { return ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

  std::optional<std::vector<ProcessModule>> modules() const override {
    if (!still_running()) return std::nullopt;
    const HANDLE snapshot = take_module_snapshot([this] {
      return ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid_);
    });
    if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<ProcessModule> out;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Module32FirstW(snapshot, &entry); more; more = ::Module32NextW(snapshot, &entry)) {
      out.push_back({core::wide_to_utf8(entry.szModule), reinterpret_cast<std::uint64_t>(entry.modBaseAddr),
                     entry.modBaseSize});
    }
    ::CloseHandle(snapshot);
    std::sort(out.begin(), out.end(), [](const ProcessModule& a, const ProcessModule& b) { return a.base < b.base; });
    return out;
  }

  bool read(std::uint64_t address, std::span<std::uint8_t> out) const override {
    if (out.empty()) return true;
    SIZE_T got = 0;
    const bool ok = ::ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)),
                                        out.data(), out.size(), &got);
    return ok && got == out.size();
  }

 private:
  std::uint32_t pid_;
  HANDLE process_;
};

class WindowsProcessMemory final : public ProcessMemory {
 public:
  std::unique_ptr<ProcessReader> open(std::uint32_t pid) const override {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid);
    if (!process) return nullptr;
    auto reader = std::make_unique<WindowsProcessReader>(pid, process);
    if (!reader->still_running()) return nullptr;
    return reader;
  }
};

}  // namespace

const ProcessMemory& system_process_memory() {
  static const WindowsProcessMemory m;
  return m;
}

}  // namespace vnk::platform

#endif
