// A simulated desktop: windows, monitors and the foreground set by the test.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "vnk/platform/desktop.hpp"

namespace vnk::platform {

class FakeDesktop final : public Desktop {
 public:
  using Monitor = MonitorInfo;

  mutable std::vector<TopLevelWindow> windows;  // top of the Z order first
  std::vector<Monitor> monitors;
  mutable WindowHandle foreground_window = 0;
  mutable std::vector<WindowHandle> hidden;     // hide_async calls
  mutable std::vector<WindowHandle> activated;  // activate calls
  // The calls that rule windows, one line each, e.g. "place 7 10,20,110,70 topmost inactive".
  mutable std::vector<std::string> calls;
  // Extended styles given to windows (`WindowStyle` bits), minimised windows, and the frame
  // every window has around its client area (left, top, right, bottom widths).
  mutable std::map<WindowHandle, unsigned> styles;
  mutable std::map<WindowHandle, bool> minimized;
  Rect frame{8, 31, 8, 8};

  std::vector<TopLevelWindow> top_level_windows() const override {
    std::lock_guard l(m_);
    return windows;
  }
  WindowHandle foreground() const override { return foreground_window; }
  WindowHandle root_owner(WindowHandle w) const override {
    std::lock_guard l(m_);
    for (int depth = 0; depth < 16; ++depth) {
      const TopLevelWindow* t = find(w);
      if (!t || !t->owner) return w;
      w = t->owner;
    }
    return w;
  }
  std::uint32_t window_pid(WindowHandle w) const override {
    std::lock_guard l(m_);
    const TopLevelWindow* t = find(w);
    return t ? t->pid : 0;
  }
  bool window_visible(WindowHandle w) const override {
    std::lock_guard l(m_);
    const TopLevelWindow* t = find(w);
    return t && t->visible;
  }
  // The monitor holding the window's top-left corner, else the primary one.
  std::optional<Rect> monitor_of(std::optional<WindowHandle> w) const override {
    std::lock_guard l(m_);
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

  std::optional<Rect> window_rect(WindowHandle w) const override {
    std::lock_guard l(m_);
    const TopLevelWindow* t = find(w);
    return t ? t->rect : std::nullopt;
  }
  std::optional<Rect> client_rect(WindowHandle w) const override {
    std::lock_guard l(m_);
    const TopLevelWindow* t = find(w);
    if (!t || !t->rect) return std::nullopt;
    const Rect& r = *t->rect;
    return Rect{r.left + frame.left, r.top + frame.top, r.right - frame.right, r.bottom - frame.bottom};
  }
  // The window moves; a topmost one goes to the top of the order.
  void place_window(WindowHandle w, const Rect& r, WindowOrder order, bool activate_it) const override {
    {
      std::lock_guard l(m_);
      calls.push_back("place " + std::to_string(w) + " " + text(r) + (order == WindowOrder::Topmost ? " topmost" : "") +
                      (activate_it ? "" : " inactive"));
      if (TopLevelWindow* t = find_mutable(w)) {
        t->rect = r;
        if (order == WindowOrder::Topmost) topmost.insert(w);
      }
    }
    if (activate_it) activate(w);
  }
  void show_window(WindowHandle w, ShowMode mode) const override {
    static constexpr const char* kNames[] = {"hide", "show", "show-inactive", "restore"};
    {
      std::lock_guard l(m_);
      calls.push_back(std::string(kNames[static_cast<int>(mode)]) + " " + std::to_string(w));
      if (TopLevelWindow* t = find_mutable(w)) t->visible = mode != ShowMode::Hide;
      if (mode == ShowMode::Restore) minimized[w] = false;
    }
    if (mode == ShowMode::Show || mode == ShowMode::Restore) activate(w);
  }
  bool window_minimized(WindowHandle w) const override {
    std::lock_guard l(m_);
    auto it = minimized.find(w);
    return it != minimized.end() && it->second;
  }
  void change_window_styles(WindowHandle w, unsigned add, unsigned remove) const override {
    std::lock_guard l(m_);
    calls.push_back("styles " + std::to_string(w) + " +" + std::to_string(add) + " -" + std::to_string(remove));
    styles[w] = (styles[w] | add) & ~remove;
  }
  // The window goes at once, as a window does that obeys its close button.
  void close_window(WindowHandle w) const override {
    std::lock_guard l(m_);
    calls.push_back("close " + std::to_string(w));
    std::erase_if(windows, [w](const TopLevelWindow& t) { return t.handle == w; });
  }

  // Windows placed on top of the order.
  mutable std::set<WindowHandle> topmost;

  // Adds a window the way a program opens one: on top of the order.
  void open(const TopLevelWindow& t) const {
    std::lock_guard l(m_);
    windows.insert(windows.begin(), t);
  }
  // Removes a window the way its user closes it.
  void vanish(WindowHandle w) const {
    std::lock_guard l(m_);
    std::erase_if(windows, [w](const TopLevelWindow& t) { return t.handle == w; });
  }
  std::optional<TopLevelWindow> window(WindowHandle w) const {
    std::lock_guard l(m_);
    const TopLevelWindow* t = find(w);
    return t ? std::optional(*t) : std::nullopt;
  }

 private:
  const TopLevelWindow* find(WindowHandle w) const {
    auto it = std::find_if(windows.begin(), windows.end(), [w](const TopLevelWindow& t) { return t.handle == w; });
    return it == windows.end() ? nullptr : &*it;
  }
  TopLevelWindow* find_mutable(WindowHandle w) const {
    auto it = std::find_if(windows.begin(), windows.end(), [w](const TopLevelWindow& t) { return t.handle == w; });
    return it == windows.end() ? nullptr : &*it;
  }
  static std::string text(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  mutable std::mutex m_;
};

}  // namespace vnk::platform
