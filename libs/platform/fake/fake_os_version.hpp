// A fixed version line.
#pragma once

#include "vnk/platform/os_version.hpp"

namespace vnk::platform {

// Returns whatever `line` holds at the call, so a test can replace the text or clear it.
class FakeOsVersion final : public OsVersion {
 public:
  std::optional<std::string> line = "Microsoft Windows [Version 10.0.22631.4460]";
  std::optional<std::string> version_line() const override { return line; }
};

}  // namespace vnk::platform
