// Reading another process's memory: open a process by id, list its modules, read bytes.
// Nothing is ever written into the process and no debugger is attached to it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vnk::platform {

// One mapped executable or library file of a process.
struct ProcessModule {
  std::string name;         // the file's name without its folder, e.g. "FC27.exe"
  std::uint64_t base = 0;   // the lowest address of the file's mappings
  std::uint64_t size = 0;   // from base to the highest end of the file's mappings
  friend bool operator==(const ProcessModule&, const ProcessModule&) = default;
};

// One process opened for reading; dropping it releases the process.
class ProcessReader {
 public:
  virtual ~ProcessReader() = default;
  virtual std::uint32_t pid() const = 0;
  // Whether the process that was opened still runs. Once it has exited this stays false,
  // also when its id has meanwhile been given to another process.
  virtual bool still_running() const = 0;
  // The modules in ascending order of base; none when they cannot be listed.
  virtual std::optional<std::vector<ProcessModule>> modules() const = 0;
  // Fills `out` with the bytes at `address`. True only when every byte was read: a read
  // that stops short fails. An empty `out` succeeds.
  virtual bool read(std::uint64_t address, std::span<std::uint8_t> out) const = 0;
};

class ProcessMemory {
 public:
  virtual ~ProcessMemory() = default;
  // Opens process `pid` for reading; none when it cannot be opened or no longer runs.
  virtual std::unique_ptr<ProcessReader> open(std::uint32_t pid) const = 0;
};

// On Linux: a pidfd taken at open (the opened process is never confused with a later one
// of the same id), the modules from /proc/<pid>/maps (a module = the mappings of one file),
// reads through process_vm_readv, else pread of /proc/<pid>/mem.
const ProcessMemory& system_process_memory();

}  // namespace vnk::platform
