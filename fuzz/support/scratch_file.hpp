// Files for fuzz inputs that the code under test reads by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vnk::fuzz {

// A folder of this process, in memory (/dev/shm) where the machine has one; removed when the
// process ends normally.
const std::filesystem::path& scratch_dir();
// Writes the bytes to scratch_dir()/name, replacing what was there, and answers the path.
// `name` may hold folders, which are created.
std::filesystem::path scratch_file(std::string_view name, const std::uint8_t* data, std::size_t size);
// Removes everything in scratch_dir(), leaving the folder.
void clear_scratch_dir();

}  // namespace vnk::fuzz
