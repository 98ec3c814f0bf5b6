// The system's own words for a missing file or folder, as the program reports them.
#pragma once

#include <string>
#include <system_error>

#include "vnk/core/files.hpp"

namespace vnk::test {

// Code 2 is a missing file on both systems (ENOENT, ERROR_FILE_NOT_FOUND).
inline std::string missing_file_text() { return core::os_error_text(std::error_code(2, std::system_category())); }

// A file below a folder that does not exist: Windows names the missing folder (ERROR_PATH_NOT_FOUND).
inline std::string missing_folder_text() {
#ifdef _WIN32
  return core::os_error_text(std::error_code(3, std::system_category()));
#else
  return missing_file_text();
#endif
}

}  // namespace vnk::test
