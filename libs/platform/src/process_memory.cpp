// Linux; Windows: process_memory_windows.cpp.
#ifndef _WIN32

#include "vnk/platform/process_memory.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "proc_maps.hpp"

namespace vnk::platform {
namespace {

// /proc/<pid>/maps of a large program holds a few thousand lines; more than this is no
// listing we trust.
constexpr std::size_t kMaxMapsBytes = 64u << 20;

std::string proc_file(std::uint32_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// The whole of a /proc file (whose size the system does not tell), at most `limit` bytes.
std::optional<std::string> read_proc_file(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || out.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

class LinuxProcessReader final : public ProcessReader {
 public:
  LinuxProcessReader(std::uint32_t pid, int pidfd, int memfd) : pid_(pid), pidfd_(pidfd), memfd_(memfd) {}
  ~LinuxProcessReader() override {
    ::close(pidfd_);
    if (memfd_ >= 0) ::close(memfd_);
  }
  LinuxProcessReader(const LinuxProcessReader&) = delete;
  LinuxProcessReader& operator=(const LinuxProcessReader&) = delete;

  std::uint32_t pid() const override { return pid_; }

  // The pidfd turns readable once the process has exited. While it has not, the process
  // id still names it: an id is given again only after its process has exited and been
  // reaped. So whatever was done by id before a true answer was done to this process.
  bool still_running() const override {
    pollfd p{pidfd_, POLLIN, 0};
    for (;;) {
      const int r = ::poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      return r == 0;
    }
  }

  std::optional<std::vector<ProcessModule>> modules() const override {
    auto maps = read_proc_file(proc_file(pid_, "maps"), kMaxMapsBytes);
    if (!maps || !still_running()) return std::nullopt;
    return modules_from_maps(*maps);
  }

  bool read(std::uint64_t address, std::span<std::uint8_t> out) const override {
    if (out.empty()) return true;
    if (address > UINT64_MAX - out.size()) return false;
    iovec local{out.data(), out.size()};
    iovec remote{reinterpret_cast<void*>(address), out.size()};
    const ssize_t n = ::process_vm_readv(static_cast<pid_t>(pid_), &local, 1, &remote, 1, 0);
    if (n >= 0) return static_cast<std::size_t>(n) == out.size() && still_running();
    if (errno != ENOSYS && errno != EPERM) return false;
    return read_mem_file(address, out);
  }

 private:
  // The fallback: the process's memory file, opened with the process and bound to it.
  bool read_mem_file(std::uint64_t address, std::span<std::uint8_t> out) const {
    if (memfd_ < 0 || address > static_cast<std::uint64_t>(LLONG_MAX) - out.size()) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(memfd_, out.data() + done, out.size() - done, static_cast<off_t>(address + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::uint32_t pid_;
  int pidfd_;
  int memfd_;
};

class LinuxProcessMemory final : public ProcessMemory {
 public:
  std::unique_ptr<ProcessReader> open(std::uint32_t pid) const override {
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return nullptr;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (pidfd < 0) return nullptr;
    // Opening the memory file asks for the same right as reading the memory: a process this
    // user may not read is not opened.
    const int memfd = ::open(proc_file(pid, "mem").c_str(), O_RDONLY | O_CLOEXEC);
    auto reader = std::make_unique<LinuxProcessReader>(pid, pidfd, memfd);
    if (memfd < 0 || !reader->still_running()) return nullptr;
    return reader;
  }
};

}  // namespace

const ProcessMemory& system_process_memory() {
  static const LinuxProcessMemory m;
  return m;
}

}  // namespace vnk::platform

#endif
