// Linux: loading the desktop host module. Windows has no such module: windows_host.cpp.
#ifndef _WIN32

#include "desktop_module.hpp"

#include <dlfcn.h>

#include <cstring>
#include <system_error>

#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/shell/host.hpp"

namespace vnk::shell {

std::vector<std::filesystem::path> desktop_module_places(const std::filesystem::path& program_dir) {
  // The install rules put the program in bin/ and the module in lib/vantora/ of one tree.
  return {program_dir / kDesktopModuleFile,
          (program_dir / ".." / "lib" / "vantora" / kDesktopModuleFile).lexically_normal()};
}

std::expected<std::unique_ptr<Host>, std::string> load_desktop_host(const std::filesystem::path& module) {
  const std::string name = core::path_text(module);
  std::error_code ec;
  if (!module.is_absolute() || !std::filesystem::is_regular_file(module, ec))
    return std::unexpected(texts::no_desktop_module(name));
  // Its own symbols stay its own; the program's are found in the program.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* detail = ::dlerror();
    return std::unexpected(texts::desktop_module_unloadable(name, detail ? detail : ""));
  }
  auto entry_fn = reinterpret_cast<VnkDesktopModuleFn>(::dlsym(handle, kDesktopModuleEntryName));
  const DesktopModuleEntry* entry = entry_fn ? entry_fn() : nullptr;
  if (!entry || entry->interface_version != kDesktopModuleInterface || !entry->app_version ||
      std::strcmp(entry->app_version, VNK_VERSION) != 0 || !entry->make_host) {
    ::dlclose(handle);
    return std::unexpected(texts::desktop_module_foreign(name));
  }
  // The module stays loaded for good: the toolkit it brought cannot be unloaded once used.
  return entry->make_host();
}

}  // namespace vnk::shell

#endif  // _WIN32
