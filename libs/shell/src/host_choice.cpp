// Linux: which host a start uses. Windows has its own host: windows_host.cpp.
#ifndef _WIN32

#include <string_view>
#include <system_error>

#include "texts.hpp"
#include "vnk/shell/host.hpp"

namespace vnk::shell {
namespace {

// The desktop host of the module the program carries.
std::expected<std::unique_ptr<Host>, std::string> load_own_desktop_host() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::unexpected(std::string(texts::kNoProgramFolder));
  const std::vector<std::filesystem::path> places = desktop_module_places(exe.parent_path());
  for (const auto& place : places) {
    if (std::filesystem::exists(place, ec)) return load_desktop_host(place);
  }
  return load_desktop_host(places.front());
}

}  // namespace

std::unique_ptr<Host> make_gtk_host() {
  auto host = load_own_desktop_host();
  return host ? std::move(*host) : nullptr;
}

HostChoice choose_host(const HostSwitches& switches) {
  std::string_view k = switches.shell;
  if (k.empty()) k = switches.display ? "gtk" : "http";
  HostChoice choice;
  if (k == "gtk") {
    auto desktop = load_own_desktop_host();
    if (desktop && *desktop) {
      choice.host = std::move(*desktop);
      return choice;
    }
    // Without a display the loopback host serves, as it does when none was there to begin with.
    if (!desktop) choice.problem = texts::desktop_host_unused(desktop.error());
  }
  choice.host = make_http_host();
  return choice;
}

std::unique_ptr<Host> make_default_host(const HostSwitches& switches) { return choose_host(switches).host; }

}  // namespace vnk::shell

#endif  // _WIN32
