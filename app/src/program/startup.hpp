// The program's entry: fault hook, self-tests, checks, state, registrations, event loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program/app_state.hpp"
#include "vnk/platform/environment.hpp"
#include "vnk/platform/program_folders.hpp"
#include "vnk/shell/host.hpp"

namespace vnk::app {

// What the start's environment asks of the shell: the host (VNK_SHELL; a display when DISPLAY
// or WAYLAND_DISPLAY is set and not empty), the desktop host's command log (VNK_COMMAND_LOG)
// and page console (VNK_WEB_CONSOLE=1), and the loopback host's scripted dialog answers
// (VNK_DIALOG_ANSWERS). Unset and empty variables count alike.
shell::HostSwitches host_switches(const platform::Environment& env);

// The pack folder candidates in order: the given path, VNK_PACK, the program's folder.
std::vector<std::string> pack_dir_candidates(const std::optional<std::string>& given, const platform::Environment& env);
// The first candidate that opens as a pack.
PackPtr find_pack_dir(const std::optional<std::string>& given, const platform::Environment& env);
// Copies settings.json and packs.json from the older app-data folder when only it has them.
void carry_over_old_files(const platform::ProgramFolders& folders);
// Removes the temporary files that writes of the settings and the pack registry cut short
// (by a kill or a power cut) left in the app-data folder.
void remove_stale_state_temporaries(const platform::ProgramFolders& folders);

// The allocator's settings for the program's commands; called first thing in the process.
void set_up_allocator();

// Runs the program; returns the process's exit code.
int run_app(const std::vector<std::string>& args);

}  // namespace vnk::app
