// Requests of the `vnk` image scheme.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "vnk/platform/machine.hpp"
#include "vnk/platform/program_folders.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

// Starts one thread per request that runs the image service; returns at once. The machine
// outlives every request.
void serve_scheme_request(const platform::ProgramFolders& folders, const platform::Machine& machine,
                          shell::SchemeRequest request, shell::SchemeResponder respond);
// The image service: a PNG face or crest, or an empty not-found answer.
void serve_game_image(const platform::ProgramFolders& folders, const platform::Machine& machine,
                      const shell::SchemeRequest& request, const shell::SchemeResponder& respond);

// The stack of a request thread, read once per process: request_stack_from the value of
// VNK_MIN_STACK.
std::size_t request_thread_stack();
// The rule on one value of VNK_MIN_STACK (null when the variable is missing): the minimum
// stack size it names (unsigned decimal bytes); 2 MiB when it is missing, malformed or
// overflows.
std::size_t min_stack_from(const char* value);
// The stack of a request thread for one value of VNK_MIN_STACK: what min_stack_from names,
// but never less than the image work needs (decoding and encoding run on it), so a small
// setting cannot overflow it.
std::size_t request_stack_from(const char* value);

}  // namespace vnk::app
