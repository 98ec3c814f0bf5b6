// The operating system's version line.
#pragma once

#include <optional>
#include <string>

namespace vnk::platform {

class OsVersion {
 public:
  virtual ~OsVersion() = default;
  // The system's own one-line version text (on Windows what "ver" prints); none when unknown.
  virtual std::optional<std::string> version_line() const = 0;
};

// On Linux: "Linux <release> <version>" from uname.
const OsVersion& system_os_version();

}  // namespace vnk::platform
