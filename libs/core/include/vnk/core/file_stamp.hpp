// A file's stamp: its size and last write time, which tell whether something made from the file
// (a cache, a fingerprint, a report of a change) still matches it.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vnk::core {

// The Windows FILETIME (100-nanosecond ticks since 1601-01-01 UTC) of 1970-01-01 00:00:00 UTC.
inline constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ULL;

struct FileStamp {
  bool present = false;           // a regular file was there
  std::uint64_t size = 0;
  std::uint64_t mtime_secs = 0;   // since 1970-01-01 UTC; 0 for an earlier time
  std::uint32_t mtime_nanos = 0;  // to the file system's precision (100 ns steps on Windows)
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
  // Milliseconds since 1970-01-01 UTC; 0 for an earlier time.
  std::uint64_t mtime_ms() const { return mtime_secs * 1000 + mtime_nanos / 1'000'000; }
};

// The stamp of `file`, links followed; an empty stamp for anything absent or not a regular file.
FileStamp file_stamp(const std::filesystem::path& file);

}  // namespace vnk::core
