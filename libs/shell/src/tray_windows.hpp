// The tray icon on Windows: an icon in the notification area, owned by a hidden window on a
// thread of its own. A left click (button up) and the menu's choices are handed to the main
// thread; the menu opens on the right button only.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {

// Creates the icon once; the error is the system's text. `icon_png` empty: the system's
// default application icon.
std::expected<void, std::string> start_tray(TraySpec spec, Shell& shell, std::string_view icon_png);

}  // namespace vnk::shell
