// What the Windows host reads from the registry: where the system's Edge is installed (the
// App Paths entry, the user's before the machine's) and the version of the installed web
// view runtime (its updater's client key, per machine in the 32-bit view, then per user).
#pragma once

#include <optional>
#include <string>

#include "vnk/platform/registry.hpp"

namespace vnk::shell {

// The path of msedge.exe as the App Paths entry names it, quotes removed; none without one.
std::optional<std::string> edge_from_app_paths(const platform::Registry& registry);

// The installed runtime's version text; none when no entry names a real version.
std::optional<std::string> web_view_runtime_version(const platform::Registry& registry);

}  // namespace vnk::shell
