#include "images/image_scheme.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>
#include <pthread.h>

#include "images/image_service.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::app {
namespace {

// Answers not-found when the image service ends without answering (a fault in the request
// thread), so the page's request never hangs; the fault itself still reaches the hook.
class AnswerGuard {
 public:
  explicit AnswerGuard(shell::SchemeResponder respond)
      : answered_(std::make_shared<std::atomic<bool>>(false)), respond_(std::move(respond)) {}
  ~AnswerGuard() {
    if (!answered_->exchange(true)) respond_(shell::SchemeResponse{.status = 404});
  }
  shell::SchemeResponder responder() const {
    return [answered = answered_, respond = respond_](shell::SchemeResponse r) {
      if (!answered->exchange(true)) respond(std::move(r));
    };
  }

 private:
  std::shared_ptr<std::atomic<bool>> answered_;
  shell::SchemeResponder respond_;
};

}  // namespace

std::size_t least_stack() {
#ifdef PTHREAD_STACK_MIN
  return PTHREAD_STACK_MIN;
#else
  return 64 * 1024;  // Windows reserves stacks in steps of 64 KiB
#endif
}

std::size_t min_stack_from(const char* value) {
  if (!value) return core::kDefaultThreadStack;
  std::string_view text(value);
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n > SIZE_MAX)
    return core::kDefaultThreadStack;
  // The system has a least stack size of its own; a smaller request is raised to it.
  return std::max<std::size_t>(static_cast<std::size_t>(n), least_stack());
}

std::size_t request_stack_from(const char* value) {
  // The image work is made for the program's default stack; a larger setting is kept.
  return std::max(min_stack_from(value), core::kDefaultThreadStack);
}

std::size_t request_thread_stack() {
  static const std::size_t stack = request_stack_from(std::getenv("VNK_MIN_STACK"));
  return stack;
}

void serve_scheme_request(const platform::ProgramFolders& folders, const platform::Machine& machine,
                          shell::SchemeRequest request, shell::SchemeResponder respond) {
  auto t = core::spawn_thread(std::nullopt, request_thread_stack(),
                              [folders, &machine, request = std::move(request), respond = std::move(respond)] {
                                AnswerGuard guard(respond);
                                serve_game_image(folders, machine, request, guard.responder());
                              });
  if (!t) core::panic(t.error());
}

void serve_game_image(const platform::ProgramFolders& folders, const platform::Machine& machine,
                      const shell::SchemeRequest& request, const shell::SchemeResponder& respond) {
  respond(image_service(folders, machine).serve(request.path));
}

}  // namespace vnk::app
