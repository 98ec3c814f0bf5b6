// The script every page gets as window.__VNK_SHELL__, and the statements the desktop host
// runs in its pages.
#pragma once

#include <cstdint>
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

}  // namespace vnk::shell
