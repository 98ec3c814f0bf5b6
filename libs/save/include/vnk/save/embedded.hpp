// The program's data files (the folder data/ of the sources), built into the executable.
#pragma once

#include <optional>
#include <string_view>

namespace vnk::save {

// The bytes of an embedded file named by its source path, e.g. "data/meta.json".
std::optional<std::string_view> embedded_data(std::string_view name);
// Like embedded_data, for files the program cannot run without: a missing one is a fault.
std::string_view embedded_file(std::string_view name);

}  // namespace vnk::save
