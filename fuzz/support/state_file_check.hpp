// What reading a state file leaves on disk: the file as it was, or its bytes set aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vnk::fuzz {

// True when `file` still holds the input, or when it is gone and `<file>.bad` holds it.
bool input_kept(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);

}  // namespace vnk::fuzz
