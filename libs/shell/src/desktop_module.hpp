// The desktop host is built as a module of its own (vantora-desktop.so), which alone links the
// desktop toolkit: a start that opens no window maps none of it. The module has one entry,
// which tells which build it belongs to and makes the host; every function of the program it
// calls is resolved in the program that loads it.
#pragma once

#include <memory>
#include <string_view>

#include "vnk/shell/host.hpp"

namespace vnk::shell {

// Changed whenever what crosses between the program and the module changes (the entry
// below, Host, Shell, HostConfig and the functions the module calls).
inline constexpr int kDesktopModuleInterface = 2;

struct DesktopModuleEntry {
  int interface_version;    // kDesktopModuleInterface of the module's build
  const char* app_version;  // the program version of the module's build
  // The desktop host; nullptr when the toolkit finds no display.
  std::unique_ptr<Host> (*make_host)();
};

// The module file's name and the name of its entry function.
inline constexpr std::string_view kDesktopModuleFile = "vantora-desktop.so";
inline constexpr const char* kDesktopModuleEntryName = "vnk_desktop_module";

}  // namespace vnk::shell

extern "C" {
using VnkDesktopModuleFn = const vnk::shell::DesktopModuleEntry* (*)();
}
