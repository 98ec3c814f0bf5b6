// The desktop's top-level windows, the foreground and the monitors, as the overlay asks
// about them, and the calls that rule a window of another program (the browser's windows the
// program shows its pages in).
#pragma once

#include <cstdint>
#include <memory>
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

struct MonitorInfo {
  Rect rect;  // the full area
  bool primary = false;
  double scale = 1.0;  // physical pixels per logical pixel
};

// How a window is shown.
enum class ShowMode {
  Hide,
  Show,            // shown and activated
  ShowInactive,    // shown; the foreground stays where it is
  Restore,         // out of the minimised (or maximised) state, shown and activated
};

// Where a moved window stands in the Z order.
enum class WindowOrder { Keep, Topmost };

// Extended styles a window can be given or lose.
enum WindowStyle : unsigned {
  kToolWindowStyle = 1,    // no taskbar button
  kNoActivateStyle = 2,    // never activated by a click
  kClickThroughStyle = 4,  // the pointer reaches the windows below (transparent and layered)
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
  // The monitors, the primary one among them; empty without monitor information.
  virtual std::vector<MonitorInfo> monitor_list() const = 0;
  // Brings the window to the front and gives it the input focus.
  virtual void activate(WindowHandle w) const = 0;

  // The window's outer rectangle; none for no window.
  virtual std::optional<Rect> window_rect(WindowHandle w) const = 0;
  // The window's client area, on the screen; none for no window.
  virtual std::optional<Rect> client_rect(WindowHandle w) const = 0;
  // Moves and sizes the window to the outer rectangle, activating it only when asked.
  virtual void place_window(WindowHandle w, const Rect& outer, WindowOrder order, bool activate) const = 0;
  virtual void show_window(WindowHandle w, ShowMode mode) const = 0;
  virtual bool window_minimized(WindowHandle w) const = 0;
  // Adds and removes `WindowStyle` bits; the frame takes them at once.
  virtual void change_window_styles(WindowHandle w, unsigned add, unsigned remove) const = 0;
  // Asks the window to close, as its close button does; does not wait for it.
  virtual void close_window(WindowHandle w) const = 0;
};

// On X11: the window manager's client list (else the root's children), their `_NET_WM_PID`
// and `WM_TRANSIENT_FOR`, the foreground by `_NET_ACTIVE_WINDOW` (else the input focus) and
// the monitors by XRandR, over a connection of its own; windows are moved, mapped and closed
// (WM_DELETE_WINDOW) with the window manager's hints, and the styles are the window manager's
// type and state hints (no click-through). Without a display every query answers nothing and
// every call does nothing. On Windows: the system's windows and monitors.
const Desktop& system_desktop();
// The desktop of the display that DISPLAY names, over a new connection; none without one.
std::unique_ptr<Desktop> open_x11_desktop();

}  // namespace vnk::platform
