#include "vnk/platform/environment.hpp"

#include <cstdlib>

namespace vnk::platform {
namespace {

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  }
};

}  // namespace

const Environment& system_environment() {
  static const ProcessEnvironment e;
  return e;
}

}  // namespace vnk::platform
