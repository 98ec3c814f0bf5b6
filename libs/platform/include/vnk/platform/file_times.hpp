// File times as Windows FILETIME counts: 100-nanosecond ticks since 1601-01-01 00:00:00 UTC.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "vnk/core/file_stamp.hpp"

namespace vnk::platform {

// The FILETIME of 1970-01-01 00:00:00 UTC.
using core::kUnixEpochFileTime;

// A time before 1601 gives 0.
std::uint64_t file_time_from(std::chrono::system_clock::time_point t);
std::chrono::system_clock::time_point time_point_from_file_time(std::uint64_t file_time);

// Which times to set; an absent one is left as it is.
struct FileTimeSet {
  std::optional<std::uint64_t> creation;
  std::optional<std::uint64_t> last_access;
  std::optional<std::uint64_t> last_write;
};

class FileTimes {
 public:
  virtual ~FileTimes() = default;
  virtual std::optional<std::uint64_t> last_write_time(const std::filesystem::path& file) const = 0;
  // The error is the system's error text.
  virtual std::expected<void, std::string> set_file_times(const std::filesystem::path& file,
                                                          const FileTimeSet& times) const = 0;
};

// On Linux the creation time cannot be set and is left alone.
const FileTimes& system_file_times();

}  // namespace vnk::platform
