// Linux: the program image is executed again in place of the running one.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "host_common.hpp"
#include "vnk/core/files.hpp"

namespace vnk::shell {

void restart_process() {
  std::vector<std::string> args;
  if (auto cmdline = core::read_file("/proc/self/cmdline")) {
    std::string_view rest = *cmdline;
    while (!rest.empty()) {
      auto z = rest.find('\0');
      args.emplace_back(rest.substr(0, z));
      if (z == std::string_view::npos) break;
      rest.remove_prefix(z + 1);
    }
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv("/proc/self/exe", argv.data());
  std::_Exit(0);
}

}  // namespace vnk::shell
