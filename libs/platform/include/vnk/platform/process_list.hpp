// The running processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vnk::platform {

struct ProcessEntry {
  std::uint32_t pid = 0;
  // The image name as the system's task list shows it, e.g. "FC27.exe".
  std::string image_name;
  // The process that started it (it may have ended since); 0 when unknown.
  std::uint32_t parent_pid = 0;
};

class ProcessList {
 public:
  virtual ~ProcessList() = default;
  // Every running process; empty when the list cannot be taken.
  virtual std::vector<ProcessEntry> processes() const = 0;
};

// On Windows: a Toolhelp snapshot, in its order. On Linux: /proc, in ascending pid order; the image name is the last piece (split at "/" and
// "\") of the first command-line argument, or the kernel's short name when there is none; the
// parent from the process's stat line.
const ProcessList& system_process_list();

}  // namespace vnk::platform
