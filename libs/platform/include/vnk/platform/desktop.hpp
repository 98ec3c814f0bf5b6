// The desktop's top-level windows, the foreground and the monitors, as the overlay asks
// about them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vnk::platform {

// A native window; 0 is no window.
using WindowHandle = std::uint64_t;

// Physical pixels; right and bottom exclusive.
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

struct TopLevelWindow {
  WindowHandle handle = 0;
  std::uint32_t pid = 0;  // 0 when unknown
  bool visible = false;
  WindowHandle owner = 0;
  std::optional<Rect> rect;  // none when it cannot be had
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // From the top of the Z order down.
  virtual std::vector<TopLevelWindow> top_level_windows() const = 0;
  // 0 when no window holds the foreground.
  virtual WindowHandle foreground() const = 0;
  // The window at the root of the owner chain (the window itself without an owner).
  virtual WindowHandle root_owner(WindowHandle w) const = 0;
  virtual std::uint32_t window_pid(WindowHandle w) const = 0;
  virtual bool window_visible(WindowHandle w) const = 0;
  // The full area of the monitor that holds most of `w`, the primary monitor for no window
  // (or a window on no monitor); none without monitor information.
  virtual std::optional<Rect> monitor_of(std::optional<WindowHandle> w) const = 0;
  // Hides the window without waiting for its owner thread.
  virtual void hide_async(WindowHandle w) const = 0;
  // Makes the window the foreground window (raised, with the keyboard focus).
  virtual void activate(WindowHandle w) const = 0;
};

// Without a display every query answers nothing.
const Desktop& system_desktop();

}  // namespace vnk::platform
