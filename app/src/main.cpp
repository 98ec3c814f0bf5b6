#include <exception>
#include <string>
#include <vector>

#include "startup.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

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
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(vnk::core::wide_to_utf8(argv[i]));
  return start(args);
}
#else
int main(int argc, char** argv) { return start(std::vector<std::string>(argv, argv + argc)); }
#endif
