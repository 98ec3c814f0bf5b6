#include <exception>
#include <string>
#include <vector>

#include "startup.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int start(const std::vector<std::string>& args) {
#if defined(__GLIBC__)
  // A save's analysis allocates tens of MiB on a few threads: they share two arenas, so that
  // what one thread frees serves the next rather than staying in an arena of its own.
  mallopt(M_ARENA_MAX, 2);
  // What a command frees stays with the process for the next one rather than going back to the
  // system and being faulted in again (a third of a command's time otherwise): blocks up to
  // 32 MiB come from the arenas, whose free tops are handed back only past 64 MiB. The large
  // byte buffers of a save are mapped apart and go back when let go.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
  try {
    auto host = vnk::shell::make_default_host();
    return vnk::app::run_app(args, *host);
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
