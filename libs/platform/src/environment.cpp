/*
 * Reads variables of the running process and returns each value as a copy, so later changes to the
 * environment do not affect it. An unset variable gives nullopt, while one set to an empty text
 * gives an empty string where the system keeps such variables.
 */
#include "vnk/platform/environment.hpp"

#include <cstdlib>

#ifdef _WIN32
#include "vnk/core/text.hpp"
#endif

namespace vnk::platform {
namespace {

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
#ifdef _WIN32
    // The variables are UTF-16 on Windows; the program works in UTF-8.
    const wchar_t* v = ::_wgetenv(core::utf8_to_wide(name).c_str());
    if (v == nullptr) return std::nullopt;
    return core::wide_to_utf8(v);
#else
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
#endif
  }
};

}  // namespace

const Environment& system_environment() {
  static const ProcessEnvironment e;
  return e;
}

}  // namespace vnk::platform
