#include <exception>
#include <string>
#include <vector>

#include "program/startup.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/platform/dynamic_library.hpp"
#include "vnk/platform/process_start.hpp"

namespace {

int start(const std::vector<std::string>& args) {
  vnk::app::set_up_allocator();
  try {
    return vnk::app::run_app(args);
  } catch (...) {
    vnk::core::report_fault(std::current_exception());
    return 101;
  }
}

}  // namespace

#ifdef _WIN32
// The arguments as the system hands them over, in UTF-16, made UTF-8 text.
int wmain(int argc, wchar_t** argv) {
  // Libraries loaded by name come from System32 only: the program's folder may be a pack folder
  // unpacked from a download.
  vnk::platform::restrict_library_search();
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(vnk::core::wide_to_utf8(argv[i]));
  // The copy that starts the program again after an update's installer has ended.
  if (args.size() > 1 && args[1] == vnk::platform::kRestartAfterInstallSwitch) return vnk::platform::run_restart_waiter(args);
  return start(args);
}
#else
int main(int argc, char** argv) { return start(std::vector<std::string>(argv, argv + argc)); }
#endif
