#include "vnk/platform/process_list.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "vnk/core/text.hpp"

namespace vnk::platform {

std::set<std::uint32_t> process_tree(const std::vector<ProcessEntry>& processes, const std::set<std::uint32_t>& members) {
  std::set<std::uint32_t> tree;
  for (const ProcessEntry& p : processes)
    if (members.count(p.pid)) tree.insert(p.pid);
  // Children join once their parent is in; a chain of any depth takes as many passes.
  for (bool grew = !tree.empty(); grew;) {
    grew = false;
    for (const ProcessEntry& p : processes) {
      if (p.parent_pid == 0 || p.parent_pid == p.pid || tree.count(p.pid) || !tree.count(p.parent_pid)) continue;
      tree.insert(p.pid);
      grew = true;
    }
  }
  return tree;
}

std::vector<std::uint32_t> ProcessList::pids_where(const std::function<bool(std::string_view)>& wanted) const {
  std::vector<std::uint32_t> out;
  for (const ProcessEntry& p : processes()) {
    if (wanted(p.image_name)) out.push_back(p.pid);
  }
  return out;
}

std::vector<ProcessEntry> ProcessSubtree::processes() const {
  std::vector<ProcessEntry> all = all_.processes();
  const std::set<std::uint32_t> tree = process_tree(all, {root_});
  std::erase_if(all, [&](const ProcessEntry& p) { return !tree.count(p.pid); });
  return all;
}

}  // namespace vnk::platform

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vnk::platform {
namespace {

// A file of one process below /proc, opened relative to the /proc folder: the whole file, or
// with `until` its bytes up to the first `until` byte (the rest is not read). Empty when the
// process has ended meanwhile. Three system calls for a small file: the list is taken often,
// of every process on the machine. A process may rewrite its command line without a NUL in
// it: no more than kMaxProcFile bytes are kept.
constexpr std::size_t kMaxProcFile = 64 * 1024;

std::string read_proc_file(int proc_fd, const std::string& name, std::optional<char> until = std::nullopt) {
  std::string out;
  const int fd = ::openat(proc_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() >= kMaxProcFile) break;
    if (until && std::string_view(buf, static_cast<std::size_t>(n)).find(*until) != std::string_view::npos) break;
    // A short read of a whole small file is its end: a file below /proc that is read whole
    // (a status line, a name) hands over all it has at once.
    if (!until && static_cast<std::size_t>(n) < sizeof buf) break;
  }
  ::close(fd);
  return out;
}

std::string image_name_of(int proc_fd, const std::string& pid) {
  const std::string cmdline = read_proc_file(proc_fd, pid + "/cmdline", '\0');
  if (!cmdline.empty()) {
    std::string_view argv0(cmdline.c_str());
    auto cut = argv0.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? argv0 : argv0.substr(cut + 1);
    if (!name.empty()) return std::string(name);
  }
  const std::string comm = read_proc_file(proc_fd, pid + "/comm");
  return std::string(core::trim_end(comm));
}

// The fourth field of the stat line, after the name in parentheses (which may hold blanks).
std::uint32_t parent_of(int proc_fd, const std::string& pid) {
  const std::string stat = read_proc_file(proc_fd, pid + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return 0;
  const char* at = stat.data() + close + 4;  // past ") S "
  std::uint32_t ppid = 0;
  std::from_chars(at, stat.data() + stat.size(), ppid);
  return ppid;
}

// Calls `each` with the pid and its text of every process listed in /proc, and the /proc
// folder's descriptor.
template <class Each>
void each_proc_entry(Each each) {
  const int proc_fd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc_fd < 0) return;
  DIR* dir = ::fdopendir(proc_fd);
  if (dir == nullptr) {
    ::close(proc_fd);
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    std::uint32_t pid = 0;
    auto [p, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (err != std::errc() || p != name.data() + name.size()) continue;
    each(proc_fd, pid, name);
  }
  ::closedir(dir);  // closes proc_fd too
}

class ProcProcessList final : public ProcessList {
 public:
  std::vector<ProcessEntry> processes() const override {
    std::vector<ProcessEntry> out;
    each_proc_entry([&](int proc_fd, std::uint32_t pid, const std::string& name) {
      std::string image = image_name_of(proc_fd, name);
      if (image.empty()) return;  // the process ended while the list was taken
      out.push_back({pid, std::move(image), parent_of(proc_fd, name)});
    });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return out;
  }

  // Without the parents: no stat line is read.
  std::vector<std::uint32_t> pids_where(const std::function<bool(std::string_view)>& wanted) const override {
    std::vector<std::uint32_t> out;
    each_proc_entry([&](int proc_fd, std::uint32_t pid, const std::string& name) {
      const std::string image = image_name_of(proc_fd, name);
      if (!image.empty() && wanted(image)) out.push_back(pid);
    });
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

const ProcessList& system_process_list() {
  static const ProcProcessList p;
  return p;
}

}  // namespace vnk::platform
#endif
