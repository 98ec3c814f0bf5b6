/*
 * Loads shared libraries at run time and looks up their symbols, with one loader and one library
 * class for Windows and another pair for systems with dlopen. A successful load hands the caller
 * an object that owns the system handle, and destroying it releases the library. Pointers from
 * symbol() must therefore not be used after that object is gone. Failures come back as the
 * system's error number.
 */
#include "vnk/platform/dynamic_library.hpp"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <dlfcn.h>
#endif

namespace vnk::platform {
namespace {

#ifdef _WIN32

class WinLibrary final : public LoadedLibrary {
 public:
  explicit WinLibrary(HMODULE handle) : handle_(handle) {}
  ~WinLibrary() override { ::FreeLibrary(handle_); }
  // A copy would release the same handle a second time.
  WinLibrary(const WinLibrary&) = delete;
  WinLibrary& operator=(const WinLibrary&) = delete;

  std::expected<void*, std::uint32_t> symbol(std::string_view name) const override {
    // GetProcAddress needs a terminated string, which a string_view does not promise.
    std::string n(name);
    FARPROC p = ::GetProcAddress(handle_, n.c_str());
    if (p == nullptr) return std::unexpected(static_cast<std::uint32_t>(::GetLastError()));
    return reinterpret_cast<void*>(p);
  }

 private:
  HMODULE handle_;
};

class WinLoader final : public DynamicLibrary {
 public:
  std::expected<std::unique_ptr<LoadedLibrary>, std::uint32_t> load(const std::filesystem::path& path) const override {
    // By its full path, the libraries it needs from its own folder or from System32, never from
    // the program's folder or the working folder.
    std::error_code ec;
    // The load-folder flag requires a full path. If none can be formed, ec is set and the path
    // goes on as given.
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    HMODULE h = ::LoadLibraryExW((ec ? path : full).c_str(), nullptr,
                                 LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (h == nullptr) return std::unexpected(static_cast<std::uint32_t>(::GetLastError()));
    return std::make_unique<WinLibrary>(h);
  }
};

using SystemLoader = WinLoader;

#else

class DlLibrary final : public LoadedLibrary {
 public:
  explicit DlLibrary(void* handle) : handle_(handle) {}
  ~DlLibrary() override { ::dlclose(handle_); }
  DlLibrary(const DlLibrary&) = delete;
  DlLibrary& operator=(const DlLibrary&) = delete;

  std::expected<void*, std::uint32_t> symbol(std::string_view name) const override {
    std::string n(name);
    // Old errors are cleared first, so that what is read after dlsym belongs to this lookup.
    errno = 0;
    ::dlerror();
    void* p = ::dlsym(handle_, n.c_str());
    if (::dlerror() != nullptr || p == nullptr) return std::unexpected(static_cast<std::uint32_t>(errno));
    return p;
  }

 private:
  void* handle_;
};

class DlLoader final : public DynamicLibrary {
 public:
  std::expected<std::unique_ptr<LoadedLibrary>, std::uint32_t> load(const std::filesystem::path& path) const override {
    errno = 0;
    // A path with no slash would be searched for on the library path: name the file itself.
    std::filesystem::path p = path.has_parent_path() ? path : std::filesystem::path(".") / path;
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here and not at
    // its first call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* h = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return std::unexpected(static_cast<std::uint32_t>(errno));
    return std::make_unique<DlLibrary>(h);
  }
};

using SystemLoader = DlLoader;

#endif

}  // namespace

const DynamicLibrary& system_dynamic_library() {
  static const SystemLoader loader;
  return loader;
}

// Changes the default search for the whole process, so it has to run before the loads it is meant
// to govern. Elsewhere it does nothing.
void restrict_library_search() {
#ifdef _WIN32
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
#endif
}

}  // namespace vnk::platform
