// Linux; Windows: os_version_windows.cpp.
#ifndef _WIN32

#include "vnk/platform/os_version.hpp"

#include <sys/utsname.h>

#include <fmt/format.h>

namespace vnk::platform {
namespace {

class UnameOsVersion final : public OsVersion {
 public:
  std::optional<std::string> version_line() const override {
    struct utsname u {};
    if (::uname(&u) != 0) return std::nullopt;
    // Kernel name, release and build text joined by blanks, in the form "Linux 6.1.0 #1 SMP"; the
    // host name and the hardware name are left out.
    return fmt::format("{} {} {}", u.sysname, u.release, u.version);
  }
};

}  // namespace

const OsVersion& system_os_version() {
  static const UnameOsVersion v;
  return v;
}

}  // namespace vnk::platform

#endif
