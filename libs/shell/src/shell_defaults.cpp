// What a host without overlay windows answers: no native handle, and an error for the rest.
#include <string>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {
namespace {

// Holds an error in every case: "scale factor" gives "this host has no scale factor".
std::expected<void, std::string> shell_lacks(std::string_view what) {
  return std::unexpected("this host has no " + std::string(what));
}
}  // namespace

std::optional<std::uint64_t> Shell::native_window(std::string_view) { return std::nullopt; }
std::expected<double, std::string> Shell::window_scale_factor(std::string_view) {
  // An expected<void> does not convert to an expected<double>, so the error text is taken out and
  // wrapped again.
  return std::unexpected(shell_lacks("scale factor").error());
}
std::expected<std::vector<Monitor>, std::string> Shell::monitors() {
  // An error rather than an empty list, so a caller can tell a missing feature from a host with no
  // monitors.
  return std::unexpected(shell_lacks("monitor list").error());
}
std::expected<void, std::string> Shell::set_ignore_cursor_events(std::string_view, bool) {
  // The return types match here and in the methods below, so the error passes through as it is;
  // the arguments are not looked at.
  return shell_lacks("click-through windows");
}
std::expected<void, std::string> Shell::set_window_position(std::string_view, int, int) {
  return shell_lacks("window positions");
}
std::expected<void, std::string> Shell::set_window_physical_size(std::string_view, int, int) {
  return shell_lacks("window sizes");
}
std::expected<void, std::string> Shell::place_topmost(std::string_view, const WindowGeometry&) {
  return shell_lacks("native windows");
}
std::expected<void, std::string> Shell::show_inactive(std::string_view) { return shell_lacks("native windows"); }
std::expected<void, std::string> Shell::activate_window(std::string_view) { return shell_lacks("native windows"); }
std::expected<void, std::string> Shell::make_tool_window(std::string_view) {
  return shell_lacks("native windows");
}

}  // namespace vnk::shell
