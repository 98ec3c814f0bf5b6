// The modules of a process from the text of /proc/<pid>/maps.
#pragma once

#include <string_view>
#include <vector>

#include "vnk/platform/process_memory.hpp"

namespace vnk::platform {

// One module per mapped file (a path beginning with "/"), named by the path's last
// component, from the lowest start to the highest end of that file's mappings; anonymous
// and special mappings ("[heap]", "[stack]") are no module. Ascending base order. Lines that
// do not parse are passed over.
std::vector<ProcessModule> modules_from_maps(std::string_view maps);

}  // namespace vnk::platform
