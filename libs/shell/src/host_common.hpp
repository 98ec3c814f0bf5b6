// What both hosts share: the backend's listeners, the once-only answers of commands and
// image requests, the window a page names, the exit request and the restart.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {

// The window a page belongs to when it names none.
inline constexpr std::string_view kMainWindow = "main";

// The label a page names (the `window` parameter of its address), or the main window.
std::string label_or_main(const std::optional<std::string>& named);

// A one-shot channel: the first call goes through, later calls (also of copies) are ignored.
template <class T>
std::function<void(T)> once_only(std::function<void(T)> fn) {
  auto spent = std::make_shared<std::atomic<bool>>(false);
  return [spent, fn = std::move(fn)](T value) {
    if (!spent->exchange(true)) fn(std::move(value));
  };
}

// Hands one call to the handler. `answer` is called once: with the handler's answer, or with
// nothing when the handler does not know the name (or there is no handler). A text in pieces
// is joined first unless the host sends the pieces as they are.
using CallAnswer = std::function<void(std::optional<CommandAnswer>)>;
enum class AnswerPieces { Joined, Sent };
void dispatch_command(const CommandHandler& handler, std::string name, core::Json args, std::string window_label,
                      CallAnswer answer, AnswerPieces pieces = AnswerPieces::Joined);

// Hands one image request to the handler; `respond` is called once, with not-found when there
// is no handler.
void dispatch_scheme(const SchemeHandler& handler, SchemeRequest request, SchemeResponder respond);

// An image answer split for a host: its Content-Type (empty when it names none) and its
// other headers, in order.
struct SplitHeaders {
  std::string content_type;
  HeaderList others;
};
SplitHeaders split_content_type(const HeaderList& headers);

// The backend's own event listeners.
class ListenerTable {
 public:
  std::uint64_t add(std::string event, EventListener listener);
  void remove(std::uint64_t id);
  // Calls every listener of `event` with the payload, outside the table's lock.
  void deliver(std::string_view event, std::string_view payload);

 private:
  std::mutex m_;
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, std::pair<std::string, EventListener>> listeners_;
};

// An exit request to a host's event loop, under the host's loop lock: the first code
// requested wins; after the loop has ended the process ends at once with the code.
void note_exit_request(bool loop_ended, std::optional<int>& exit_code, int code);

// Starts this program again with the same arguments in place of the running process.
[[noreturn]] void restart_process();

}  // namespace vnk::shell
