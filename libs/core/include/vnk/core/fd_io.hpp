// Files opened as descriptors, the same calls on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>

#include "vnk/core/unique_fd.hpp"

namespace vnk::core {

// Opens `path` with open(2)'s access and creation flags (O_RDONLY, O_WRONLY, O_CREAT, O_EXCL,
// O_TRUNC, O_APPEND). The descriptor is never inherited by a started program and, on Windows,
// reads and writes bytes as they are. -1 with errno set on failure.
int open_fd(const std::filesystem::path& path, int flags, int mode = 0644);
// Opens a file that a user, a folder or another program named, for reading. The open never
// waits (a FIFO, a device or a named pipe under the name cannot hold the caller) and is kept
// only when the open handle is a regular file; links are followed. Errors are errno values:
// EISDIR for a folder, EINVAL for anything else that is not a regular file.
std::expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path);
// Reads up to `n` bytes at `offset`; the count read (0 at the end) or -1 with errno set. On
// Windows the descriptor's position moves: a caller never mixes these with plain reads.
long long read_fd_at(int fd, void* into, std::size_t n, std::uint64_t offset);
// The size of the open file, or -1 with errno set.
long long fd_file_size(int fd);
// Tells the system the file will be read once from start to end.
void advise_sequential(int fd);

}  // namespace vnk::core
