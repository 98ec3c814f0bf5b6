// The first bytes of a file, read without waiting on a FIFO or a device under its name.
#pragma once

#include <cstddef>
#include <filesystem>

namespace vnk::app {

// Reads up to `size` bytes from the start of the file; the count read, or none (-1) when the
// file cannot be opened or read.
std::ptrdiff_t read_file_head(const std::filesystem::path& file, char* out, std::size_t size);

}  // namespace vnk::app
