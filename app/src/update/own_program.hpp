// The running program itself: its executable file and its process id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vnk::app {

std::optional<std::filesystem::path> own_executable();
std::uint32_t own_process_id();

}  // namespace vnk::app
