// A listed file's last write time, to the file system's own precision.
#pragma once

#include <filesystem>
#include <system_error>

namespace vnk::save {

#ifdef _WIN32
// Windows' C++ runtime gives whole seconds; the system's own call gives the time to the tick.
std::filesystem::file_time_type entry_write_time(const std::filesystem::directory_entry& entry, std::error_code& ec);
#else
inline std::filesystem::file_time_type entry_write_time(const std::filesystem::directory_entry& entry,
                                                        std::error_code& ec) {
  return entry.last_write_time(ec);
}
#endif

}  // namespace vnk::save
