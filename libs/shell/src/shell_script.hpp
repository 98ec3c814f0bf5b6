// The script every page gets as window.__VNK_SHELL__, and the helpers both hosts share.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {

// How a page reaches its host: the loopback host takes commands by fetch and events by an
// event stream and reads drops from the page's own drag events; the desktop host takes
// commands through its script message handler and pushes events and drops into the page.
enum class ScriptTransport { Http, WebKit };

// The desktop host's script message handler, the function it calls with every event
// (`<dispatch>(name, payloadText)`) and the one it answers commands with
// (`<reply>(id, replyText)`).
inline constexpr std::string_view kWebKitMessageHandler = "vnk";
inline constexpr std::string_view kWebKitDispatch = "__VNK_SHELL_DISPATCH__";
inline constexpr std::string_view kWebKitReply = "__VNK_SHELL_REPLY__";

std::string shell_script(ScriptTransport transport, std::string_view window_label, std::string_view app_version,
                         std::string_view image_base);
// The statement that delivers one event to a page of the desktop host.
std::string dispatch_statement(std::string_view event, std::string_view payload_json);
// The statement that answers one command of a page of the desktop host.
std::string reply_statement(std::uint64_t id, std::string_view reply_json);
// {"value": <answer>} or {"error": <text>}
std::string reply_json(const CommandAnswer& answer);
bool valid_event_name(std::string_view name);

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

// The reply a command gets when its name is not in the table.
std::string command_not_found_text(std::string_view name);

// An exit request to a host's event loop, under the host's loop lock: the first code
// requested wins; after the loop has ended the process ends at once with the code.
void note_exit_request(bool loop_ended, std::optional<int>& exit_code, int code);

// Starts this program again with the same arguments in place of the running process.
[[noreturn]] void restart_process();

}  // namespace vnk::shell
