// Hiding the Windows user name in the paths of a text before it leaves the machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vnk::launch {

// Replaces the folder name after "<drive or quote or blank>\Users\" (also "/" and the JSON
// form "C:\\Users\\") by "<user>": always when it is the given user's name, otherwise when
// more path follows it and it is none of Public, Default, Default User and All Users. ASCII
// letters compare ignoring case. One pass; text without such a path comes back unchanged.
std::string mask_user_names(std::string_view text, const std::optional<std::string>& user);

}  // namespace vnk::launch
