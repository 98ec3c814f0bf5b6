// The tray icon on Windows: an icon in the notification area, owned by a hidden window on a
// thread of its own. A left click (button up) and the menu's choices are handed to the main
// thread; the menu opens on the right button only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <expected>
#include <string>
#include <string_view>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {

// The call that adds, changes and removes the icon (Shell_NotifyIconW; tests give their own).
using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);

// Creates the tray once; the error is the system's text of a failed add. The tray's thread runs
// on after a failed add (the notification area may not be up yet, at log-on), and adds the
// icon again whenever the notification area is made anew (Explorer's "TaskbarCreated").
// `icon_png` empty: the system's default application icon.
std::expected<void, std::string> start_tray(TraySpec spec, Shell& shell, std::string_view icon_png,
                                            NotifyIconCall notify = ::Shell_NotifyIconW);

// Removes the icon for good, before the program ends. Waits for the tray's thread a bounded
// time; nothing when no tray was made.
void stop_tray();

}  // namespace vnk::shell
