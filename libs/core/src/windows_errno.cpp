/*
 * Maps Windows error codes to errno values and remembers, for each thread, the code behind the
 * latest one. errno_from_windows and keep_crt_error fill a single slot and take_windows_error
 * empties it, so a newer code replaces an older one. Around a C runtime call the order is
 * clear_crt_error, the call, then keep_crt_error at once, before anything else changes errno or
 * _doserrno.
 */
#ifdef _WIN32

#include "windows_errno.hpp"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

namespace vnk::core {
namespace {

struct KeptError {
  int errno_value = 0;
  unsigned long code = 0;
};
thread_local KeptError t_kept;

int mapped_errno(unsigned long code);

}  // namespace

int errno_from_windows(unsigned long code) {
  const int e = mapped_errno(code);
  t_kept = {e, code};
  return e;
}

void clear_crt_error() { _doserrno = 0; }

void keep_crt_error() {
  const int e = errno;
  if (_doserrno != 0) t_kept = {e, static_cast<unsigned long>(_doserrno)};
}

unsigned long take_windows_error(int errno_value) {
  const KeptError kept = t_kept;
  // The slot is emptied even when the value does not match, so an old code cannot be attached to a
  // later error. A result of 0 means that no code was kept for this errno value.
  t_kept = {};
  return kept.errno_value == errno_value ? kept.code : 0;
}

namespace {

int mapped_errno(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      // Codes with no closer errno value become EIO; the exact code is still kept by
      // errno_from_windows.
      return EIO;
  }
}

}  // namespace
}  // namespace vnk::core

#endif
