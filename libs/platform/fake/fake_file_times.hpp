// File times kept in memory, by path.
#pragma once

#include <map>

#include "vnk/platform/file_times.hpp"

namespace vnk::platform {

// Keeps one set of times per path and merges each update into it, so a read returns the write time
// last given.
class FakeFileTimes final : public FileTimes {
 public:
  mutable std::map<std::filesystem::path, FileTimeSet> times;

  std::optional<std::uint64_t> last_write_time(const std::filesystem::path& file) const override {
    auto it = times.find(file);
    if (it == times.end()) return std::nullopt;
    return it->second.last_write;
  }
  std::expected<void, std::string> set_file_times(const std::filesystem::path& file,
                                                  const FileTimeSet& t) const override {
    // Makes an empty entry for a path not seen before; no file has to exist.
    FileTimeSet& kept = times[file];
    // A time missing from `t` keeps its earlier value: passing only last_write leaves creation as
    // it was.
    if (t.creation) kept.creation = t.creation;
    if (t.last_access) kept.last_access = t.last_access;
    if (t.last_write) kept.last_write = t.last_write;
    return {};
  }
};

}  // namespace vnk::platform
