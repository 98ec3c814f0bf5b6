// Requests of the `vnk` image scheme.
#pragma once

#include "vnk/shell/shell.hpp"

namespace vnk::app {

// Starts one thread per request that runs the image service; returns at once.
void serve_scheme_request(shell::SchemeRequest request, shell::SchemeResponder respond);
// The image service: a PNG face or crest, or an empty not-found answer.
void serve_game_image(const shell::SchemeRequest& request, const shell::SchemeResponder& respond);

}  // namespace vnk::app
