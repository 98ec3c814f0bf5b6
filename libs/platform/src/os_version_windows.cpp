// The Windows version line as "ver" prints it: the true version from RtlGetVersion (which no
// compatibility shim bends), the update revision from the registry.
#ifdef _WIN32

#include <windows.h>

#include <fmt/format.h>

#include "vnk/platform/os_version.hpp"
#include "vnk/platform/registry.hpp"

namespace vnk::platform {
namespace {

using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);

class WindowsOsVersion final : public OsVersion {
 public:
  std::optional<std::string> version_line() const override {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return std::nullopt;
    const auto get_version = reinterpret_cast<RtlGetVersionCall>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get_version || get_version(&info) != 0) return std::nullopt;
    std::string version = fmt::format("{}.{}.{}", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    const auto revision = system_registry().read_value("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "UBR");
    if (revision && revision->type == RegType::Dword) version += fmt::format(".{}", revision->number);
    return fmt::format("Microsoft Windows [Version {}]", version);
  }
};

}  // namespace

const OsVersion& system_os_version() {
  static const WindowsOsVersion v;
  return v;
}

}  // namespace vnk::platform

#endif
