// The plain-text error log: one line per event.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vnk::core {

inline constexpr std::uintmax_t kErrorLogLimit = 262144;

// Appends "<UTC time> v<version> <message>\n" to `log_file`, creating its folder. A log
// larger than kErrorLogLimit is deleted first. Never fails: every error is swallowed.
void append_error_log(const std::filesystem::path& log_file, std::string_view version,
                      std::string_view message, std::chrono::system_clock::time_point now);

}  // namespace vnk::core
