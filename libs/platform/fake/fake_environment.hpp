// Environment variables that tests set by hand.
#pragma once

#include <map>

#include "vnk/platform/environment.hpp"

namespace vnk::platform {

// Serves lookups from a map in memory, where a variable set to empty text still counts as present.
class FakeEnvironment final : public Environment {
 public:
  // The transparent comparator lets `get` search by string_view without building a string.
  std::map<std::string, std::string, std::less<>> vars;

  void set(std::string name, std::string value) { vars[std::move(name)] = std::move(value); }
  std::optional<std::string> get(std::string_view name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace vnk::platform
