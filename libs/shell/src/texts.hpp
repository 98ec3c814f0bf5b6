// Every text the shell layer shows or answers: command errors, window errors, dialogs.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vnk::shell::texts {

// Command channel.
inline std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }
// Fixed texts are views of literals and need no copy; texts with a detail are built as new
// strings.
inline constexpr std::string_view kClosing = "the program is closing";
inline constexpr std::string_view kForbidden = "forbidden";
inline constexpr std::string_view kRefusedBody = "request body refused";
// The detail is an argument and not part of the format string, so braces quoted from the JSON come
// out unchanged.
inline std::string invalid_json_body(std::string_view detail) { return fmt::format("invalid JSON body: {}", detail); }

// Windows and events.
inline constexpr std::string_view kWindowNotFound = "window not found";
inline constexpr std::string_view kNoNativeWindow = "the window has no native window";
// The backquotes set the label apart, so an empty one or one ending in a space can still be seen.
inline std::string window_exists(std::string_view label) {
  return fmt::format("a window with label `{}` already exists", label);
}
inline constexpr std::string_view kInvalidEventName = "invalid event name";
inline std::string browser_not_started(std::string_view detail) {
  return fmt::format("the browser did not start: {}", detail);
}

// Tray.
inline constexpr std::string_view kTrayExists = "the tray icon exists already";
// Used when the call fails while GetLastError still says ERROR_SUCCESS; notify_error_text makes
// that choice.
inline constexpr std::string_view kTrayRefused = "the notification area did not take the icon (Shell_NotifyIconW failed)";
inline constexpr std::string_view kNoSessionBus = "no session bus";
inline constexpr std::string_view kNoIndicator = "no status indicator";

// The desktop host module.
inline std::string no_desktop_module(std::string_view path) { return fmt::format("no desktop host module at {}", path); }
// Both parameters are string views, so swapped arguments would compile: the path comes first, the
// system's or loader's detail second.
inline std::string desktop_module_unloadable(std::string_view path, std::string_view detail) {
  return fmt::format("cannot load the desktop host module {}: {}", path, detail);
}
inline std::string desktop_module_foreign(std::string_view path) {
  return fmt::format("the desktop host module {} belongs to another build of the program", path);
}
inline constexpr std::string_view kNoProgramFolder = "the program's own folder is unknown";
// The reason ends up in brackets, so it should be a phrase without a full stop: kNoProgramFolder
// gives "(the program's own folder is unknown)".
inline std::string desktop_host_unused(std::string_view why) {
  return fmt::format("no desktop window: the interface is served on a loopback address ({})", why);
}

// File chooser buttons.
inline constexpr std::string_view kChooserCancel = "_Huỷ";
// The underscore makes the next letter the button's mnemonic, as in GTK labels; it is not shown as
// text.
inline constexpr std::string_view kChooserAccept = "_Chọn";

// Start of the loopback host.
inline constexpr std::string_view kNoRandomSource = "no random source for the access token";
// The address is inserted as given, so a port appears only if the caller put it there.
inline std::string cannot_listen(std::string_view address) { return fmt::format("cannot listen on {}", address); }

}  // namespace vnk::shell::texts
