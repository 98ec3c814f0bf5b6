#include "image_scheme.hpp"

#include "vnk/core/thread.hpp"

namespace vnk::app {

void serve_scheme_request(shell::SchemeRequest request, shell::SchemeResponder respond) {
  auto t = core::spawn_thread(std::nullopt, core::kDefaultThreadStack, [request = std::move(request), respond] {
    serve_game_image(request, respond);
  });
  if (!t) core::panic(t.error());
}

// Game images are not part of this build yet: every id is not found.
void serve_game_image(const shell::SchemeRequest&, const shell::SchemeResponder& respond) {
  respond(shell::SchemeResponse{404, "", ""});
}

}  // namespace vnk::app
