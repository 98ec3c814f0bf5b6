// The running processes.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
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
  // The pids of the running processes whose image name `wanted` accepts, in the order of
  // processes(). A list may give them with less work than the whole list takes.
  virtual std::vector<std::uint32_t> pids_where(const std::function<bool(std::string_view)>& wanted) const;
};

// The processes of the tree: the members still running and every process below them (a
// child joins once its parent is in, at any depth).
std::set<std::uint32_t> process_tree(const std::vector<ProcessEntry>& processes, const std::set<std::uint32_t>& members);

// Another list narrowed to the tree of one process: that process and those below it, in the
// other list's order.
class ProcessSubtree final : public ProcessList {
 public:
  ProcessSubtree(const ProcessList& all, std::uint32_t root) : all_(all), root_(root) {}
  std::vector<ProcessEntry> processes() const override;

 private:
  const ProcessList& all_;
  std::uint32_t root_;
};

// On Windows: a Toolhelp snapshot, in its order. On Linux: /proc, in ascending pid order; the image name is the last piece (split at "/" and
// "\") of the first command-line argument, or the kernel's short name when there is none; the
// parent from the process's stat line.
const ProcessList& system_process_list();

}  // namespace vnk::platform
