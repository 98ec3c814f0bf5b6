// Reading the game's files: whole into a kept buffer, or piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>

#include "t3db/bytes.hpp"
#include "vnk/save/error.hpp"

namespace vnk::save {

// An open file read from its start on; Io errors carry the system's text.
class FileReader {
 public:
  static std::expected<FileReader, SaveError> open(const std::filesystem::path& path);
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&&) = delete;
  ~FileReader();

  // Fills `into` from the file's next bytes: all of it, or less at the end of the file.
  std::expected<std::size_t, SaveError> read(std::uint8_t* into, std::size_t n);
  // The rest of the file appended to `out` (kept buffers are used for it).
  std::expected<void, SaveError> read_rest(Bytes& out);
  // Fills `into` from the bytes at `offset`: all of it, or less at the end of the file.
  std::expected<std::size_t, SaveError> read_at(std::uint64_t offset, std::uint8_t* into, std::size_t n);
  // The file's size now.
  std::expected<std::uint64_t, SaveError> size();

 private:
  explicit FileReader(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The whole file, in a kept buffer (see buffer_pool.hpp).
std::expected<Bytes, SaveError> read_file_bytes(const std::filesystem::path& path);

}  // namespace vnk::save
