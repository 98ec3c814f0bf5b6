#include "vnk/platform/process_list.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "vnk/core/files.hpp"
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

std::vector<ProcessEntry> ProcessSubtree::processes() const {
  std::vector<ProcessEntry> all = all_.processes();
  const std::set<std::uint32_t> tree = process_tree(all, {root_});
  std::erase_if(all, [&](const ProcessEntry& p) { return !tree.count(p.pid); });
  return all;
}

}  // namespace vnk::platform

#ifndef _WIN32
namespace vnk::platform {
namespace {

namespace fs = std::filesystem;

std::string image_name_of(const fs::path& proc_dir) {
  if (auto cmdline = core::read_file(proc_dir / "cmdline"); cmdline && !cmdline->empty()) {
    std::string_view argv0(cmdline->c_str());
    auto cut = argv0.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? argv0 : argv0.substr(cut + 1);
    if (!name.empty()) return std::string(name);
  }
  auto comm = core::read_file(proc_dir / "comm");
  if (!comm) return {};
  return std::string(core::trim_end(*comm));
}

// The fourth field of the stat line, after the name in parentheses (which may hold blanks).
std::uint32_t parent_of(const fs::path& proc_dir) {
  auto stat = core::read_file(proc_dir / "stat");
  if (!stat) return 0;
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 4 >= stat->size()) return 0;
  const char* at = stat->data() + close + 4;  // past ") S "
  std::uint32_t ppid = 0;
  std::from_chars(at, stat->data() + stat->size(), ppid);
  return ppid;
}

class ProcProcessList final : public ProcessList {
 public:
  std::vector<ProcessEntry> processes() const override {
    std::vector<ProcessEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::uint32_t pid = 0;
      auto [p, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
      if (err != std::errc() || p != name.data() + name.size()) continue;
      std::string image = image_name_of(it->path());
      if (image.empty()) continue;  // the process ended while the list was taken
      out.push_back({pid, std::move(image), parent_of(it->path())});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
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
