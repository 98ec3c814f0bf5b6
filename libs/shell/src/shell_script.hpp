// The script every page of the loopback host gets as window.__VNK_SHELL__.
#pragma once

#include <string>
#include <string_view>

namespace vnk::shell {

std::string http_shell_script(std::string_view window_label, std::string_view app_version);
bool valid_event_name(std::string_view name);

}  // namespace vnk::shell
