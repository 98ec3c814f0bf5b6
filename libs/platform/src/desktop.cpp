#include "vnk/platform/desktop.hpp"

namespace vnk::platform {
namespace {

// No window system is reached from here yet: no windows, no foreground, no monitors.
class InertDesktop final : public Desktop {
 public:
  std::vector<TopLevelWindow> top_level_windows() const override { return {}; }
  WindowHandle foreground() const override { return 0; }
  WindowHandle root_owner(WindowHandle w) const override { return w; }
  std::uint32_t window_pid(WindowHandle) const override { return 0; }
  bool window_visible(WindowHandle) const override { return false; }
  std::optional<Rect> monitor_of(std::optional<WindowHandle>) const override { return std::nullopt; }
  void hide_async(WindowHandle) const override {}
  void activate(WindowHandle) const override {}
};

}  // namespace

const Desktop& system_desktop() {
  static InertDesktop desktop;
  return desktop;
}

}  // namespace vnk::platform
