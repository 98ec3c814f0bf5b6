// Reads of exact byte ranges from one game data file. Sizes are checked against the file
// before any buffer is made, so a bad offset or size costs no memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "vnk/assets/error.hpp"

namespace vnk::assets {

class DataFile {
 public:
  static AssetResult<DataFile> open(const std::filesystem::path& path);
  DataFile(DataFile&& o) noexcept : fd_(o.fd_), size_(o.size_) { o.fd_ = -1; }
  DataFile& operator=(DataFile&&) = delete;
  DataFile(const DataFile&) = delete;
  ~DataFile();

  std::uint64_t size() const { return size_; }
  // Exactly `n` bytes from `offset`; a range past the end is an Io error.
  AssetResult<std::string> read(std::uint64_t offset, std::uint64_t n) const;

 private:
  DataFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

// The whole file.
AssetResult<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace vnk::assets
