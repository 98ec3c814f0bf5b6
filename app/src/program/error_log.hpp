// The program's error log and its handling of unexpected faults.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "vnk/platform/program_folders.hpp"

namespace vnk::app {

// nhat_ky_loi.txt in the app-data folder.
std::filesystem::path error_log_path(const platform::ProgramFolders& folders);
// One line to the error log; never fails.
void log_error_line(const std::filesystem::path& error_log, std::string_view message);
void log_error_line(const platform::ProgramFolders& folders, std::string_view message);

// The one native message box; the caption is the product name. Until a shell provides its
// own, the text goes to the standard error stream and the box answers No/OK.
int show_message_box(std::string_view text, unsigned flags);
using MessageBoxProvider = std::function<int(std::string_view text, unsigned flags)>;
void set_message_box_provider(MessageBoxProvider provider);

// "[name] " + the fault text with every CR and LF turned into a blank.
std::string fault_log_line(std::string_view thread_name, std::string_view fault_text);
std::string fault_box_text(std::string_view fault_text, const std::filesystem::path& error_log);

// Installs the process-wide fault hook: every fault is logged in the folders' error log; the
// first fault of the main thread is shown in a message box and ends the program with code 101.
void install_panic_hook(const platform::ProgramFolders& folders);
// How the hook ends the process; tests replace it.
void set_fault_exit(std::function<void(int)> exit_fn);

}  // namespace vnk::app
