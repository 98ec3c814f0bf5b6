// The program's icon (PNG), compiled in: the windows' icon and the tray's picture.
#pragma once

#include <string_view>

namespace vnk::shell {

// Empty when the build has no icon.
std::string_view app_icon_png();

}  // namespace vnk::shell
