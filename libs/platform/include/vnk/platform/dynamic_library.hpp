// Libraries loaded at run time: load by path, find an exported symbol, release.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

namespace vnk::platform {

// One loaded library. Dropping it releases the library.
class LoadedLibrary {
 public:
  virtual ~LoadedLibrary() = default;
  // The address of an exported symbol, or the system's error code (0 when it gives none).
  virtual std::expected<void*, std::uint32_t> symbol(std::string_view name) const = 0;
};

class DynamicLibrary {
 public:
  virtual ~DynamicLibrary() = default;
  // Loads the library at `path`, or the system's error code (0 when it gives none).
  virtual std::expected<std::unique_ptr<LoadedLibrary>, std::uint32_t> load(const std::filesystem::path& path) const = 0;
};

// On Windows: LoadLibraryExW on the full path (the library's own needs looked for in its folder
// and in System32), GetProcAddress and FreeLibrary, the error code from GetLastError.
// On Linux: dlopen, dlsym and dlclose; the error code is errno after the failed call.
const DynamicLibrary& system_dynamic_library();

// On Windows: from now on a library loaded by name alone comes from System32, never from the
// program's folder, the working folder or PATH. Nothing on Linux.
void restrict_library_search();

}  // namespace vnk::platform
