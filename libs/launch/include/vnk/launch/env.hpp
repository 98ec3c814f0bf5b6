// What the program asks of the machine beside the launch: the running programs, and the text
// of a failed program start.
#pragma once

#include <string>
#include <vector>

#include "vnk/platform/machine.hpp"

namespace vnk::launch {

// Image names of the running processes, in the listed order, case kept.
std::vector<std::string> running_process_names(const platform::ProcessList& processes);
std::string start_failure_text(const platform::StartFailure& failure);

}  // namespace vnk::launch
