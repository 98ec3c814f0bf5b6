// A simulated desktop: windows, monitors and the foreground set by the test.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "vnk/platform/desktop.hpp"

namespace vnk::platform {

class FakeDesktop final : public Desktop {
 public:
  using Monitor = MonitorInfo;

  std::vector<TopLevelWindow> windows;  // top of the Z order first
  std::vector<Monitor> monitors;
  mutable WindowHandle foreground_window = 0;
  mutable std::vector<WindowHandle> hidden;     // hide_async calls
  mutable std::vector<WindowHandle> activated;  // activate calls

  std::vector<TopLevelWindow> top_level_windows() const override { return windows; }
  WindowHandle foreground() const override { return foreground_window; }
  WindowHandle root_owner(WindowHandle w) const override {
    for (int depth = 0; depth < 16; ++depth) {
      const TopLevelWindow* t = find(w);
      if (!t || !t->owner) return w;
      w = t->owner;
    }
    return w;
  }
  std::uint32_t window_pid(WindowHandle w) const override {
    const TopLevelWindow* t = find(w);
    return t ? t->pid : 0;
  }
  bool window_visible(WindowHandle w) const override {
    const TopLevelWindow* t = find(w);
    return t && t->visible;
  }
  // The monitor holding the window's top-left corner, else the primary one.
  std::optional<Rect> monitor_of(std::optional<WindowHandle> w) const override {
    const TopLevelWindow* t = w ? find(*w) : nullptr;
    if (t && t->rect) {
      for (const Monitor& m : monitors) {
        const Rect& r = m.rect;
        if (t->rect->left >= r.left && t->rect->left < r.right && t->rect->top >= r.top && t->rect->top < r.bottom)
          return r;
      }
    }
    for (const Monitor& m : monitors)
      if (m.primary) return m.rect;
    return std::nullopt;
  }
  void hide_async(WindowHandle w) const override {
    std::lock_guard l(m_);
    hidden.push_back(w);
  }
  std::vector<MonitorInfo> monitor_list() const override { return monitors; }
  // The window takes the foreground.
  void activate(WindowHandle w) const override {
    std::lock_guard l(m_);
    activated.push_back(w);
    foreground_window = w;
  }

 private:
  const TopLevelWindow* find(WindowHandle w) const {
    auto it = std::find_if(windows.begin(), windows.end(), [w](const TopLevelWindow& t) { return t.handle == w; });
    return it == windows.end() ? nullptr : &*it;
  }
  mutable std::mutex m_;
};

}  // namespace vnk::platform
