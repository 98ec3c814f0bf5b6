// The system's file and folder dialogs on Windows; each blocks the calling thread until the
// user answers. A choice that is no local path answers none, like a cancel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {

std::optional<std::string> pick_file_windows(std::string_view title, const std::vector<FileFilter>& filters);
std::optional<std::string> pick_folder_windows(std::string_view title);

}  // namespace vnk::shell
