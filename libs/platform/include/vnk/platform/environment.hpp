// The process's environment variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vnk::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's bytes; none when it is unset.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

const Environment& system_environment();

}  // namespace vnk::platform
