#include <exception>
#include <string>
#include <vector>

#include "startup.hpp"
#include "vnk/core/thread.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  try {
    auto host = vnk::shell::make_default_host();
    return vnk::app::run_app(args, *host);
  } catch (...) {
    vnk::core::report_fault(std::current_exception());
    return 101;
  }
}
