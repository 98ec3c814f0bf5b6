// A file's stamp on Linux, from stat.
#ifndef _WIN32

#include "vnk/core/file_stamp.hpp"

#include <sys/stat.h>

namespace vnk::core {

FileStamp file_stamp(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  FileStamp s{true, static_cast<std::uint64_t>(st.st_size)};
  // A time before 1970 would wrap to a huge number in the unsigned seconds, so both time fields
  // then keep their defaults beside the size.
  if (st.st_mtim.tv_sec >= 0) {
    s.mtime_secs = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
    s.mtime_nanos = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  }
  return s;
}

}  // namespace vnk::core

#endif
