/*
 * Reports windows and monitors, and moves, shows, restyles and closes windows, over one X11
 * connection. The desktop is chosen on first use and kept until exit: the X11 one when a display
 * opens, otherwise one that answers with nothing. The private helpers rely on their caller to hold
 * the mutex and an error trap. That mutex is not recursive, so public methods that build on one
 * another call each other without holding it. Changes to a window go out either as direct X
 * requests or as client messages that the window manager or the window acts on.
 */
#include "vnk/platform/desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "x11_keys.hpp"

namespace vnk::platform {
namespace {

// No window system: no windows, no foreground, no monitors.
class InertDesktop final : public Desktop {
 public:
  std::vector<TopLevelWindow> top_level_windows() const override { return {}; }
  WindowHandle foreground() const override { return 0; }
  // With no owners known, a window is its own root, the same answer the X11 desktop gives for an
  // unowned window.
  WindowHandle root_owner(WindowHandle w) const override { return w; }
  std::uint32_t window_pid(WindowHandle) const override { return 0; }
  bool window_visible(WindowHandle) const override { return false; }
  std::optional<Rect> monitor_of(std::optional<WindowHandle>) const override { return std::nullopt; }
  void hide_async(WindowHandle) const override {}
  std::vector<MonitorInfo> monitor_list() const override { return {}; }
  void activate(WindowHandle) const override {}
  std::optional<Rect> window_rect(WindowHandle) const override { return std::nullopt; }
  std::optional<Rect> client_rect(WindowHandle) const override { return std::nullopt; }
  void place_window(WindowHandle, const Rect&, WindowOrder, bool) const override {}
  void show_window(WindowHandle, ShowMode) const override {}
  bool window_minimized(WindowHandle) const override { return false; }
  void change_window_styles(WindowHandle, unsigned, unsigned) const override {}
  void close_window(WindowHandle) const override {}
};

// Shared area, 0 when the rectangles touch or lie apart: (0,0,100,100) and (50,50,150,150) share
// 50 by 50, which is 2500. Both sides are tested because two negative ones would multiply to a
// positive area. The 64-bit arithmetic keeps large coordinates from overflowing.
std::int64_t overlap(const Rect& a, const Rect& b) {
  const std::int64_t w = std::int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const std::int64_t h = std::int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Xft.dpi of the resource database over 96, else 1.
double resource_scale(Display* d) {
  // Xlib keeps this text as it was when the connection opened, so a later change of the setting is
  // not seen here.
  const char* db = XResourceManagerString(d);
  if (!db) return 1.0;
  std::string_view text(db);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("Xft.dpi:")) continue;
    // The copy gives strtod the terminator a view lacks. A value of 144 yields 1.5; zero or
    // unreadable text lets the search go on to the next line.
    const double dpi = std::strtod(std::string(line.substr(8)).c_str(), nullptr);
    if (dpi > 0) return dpi / 96.0;
  }
  return 1.0;
}

// Every query runs under the connection's lock with X errors caught: a window may vanish
// between two requests, which only makes that answer empty.
class X11Desktop final : public Desktop {
 public:
  ~X11Desktop() override { XCloseDisplay(d_); }
  // Takes over the connection, which the destructor closes. Passing False creates atoms the server
  // does not know yet, so they are usable even when no window manager has defined them.
  explicit X11Desktop(Display* d) : d_(d), root_(DefaultRootWindow(d)) {
    pid_ = XInternAtom(d_, "_NET_WM_PID", False);
    active_ = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
    stacking_ = XInternAtom(d_, "_NET_CLIENT_LIST_STACKING", False);
    wm_state_ = XInternAtom(d_, "WM_STATE", False);
    net_state_ = XInternAtom(d_, "_NET_WM_STATE", False);
    above_ = XInternAtom(d_, "_NET_WM_STATE_ABOVE", False);
    skip_taskbar_ = XInternAtom(d_, "_NET_WM_STATE_SKIP_TASKBAR", False);
    skip_pager_ = XInternAtom(d_, "_NET_WM_STATE_SKIP_PAGER", False);
    protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
    delete_window_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
  }

  std::vector<TopLevelWindow> top_level_windows() const override {
    std::lock_guard l(m_);
    std::vector<TopLevelWindow> out;
    XErrorTrap trap(d_);
    std::vector<Window> order = stacking_order();
    // The stacking order is bottom first; walking it backwards lists the topmost window first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      XWindowAttributes a{};
      // A window destroyed since the list was read is left out.
      if (!XGetWindowAttributes(d_, *it, &a)) continue;
      TopLevelWindow t{.handle = *it, .pid = pid_of(*it), .visible = a.map_state == IsViewable, .owner = owner_of(*it)};
      int x = 0, y = 0;
      Window child = 0;
      // The position in the attributes is relative to the parent, which may be a window manager's
      // frame, so the window's origin is translated to root coordinates instead.
      if (XTranslateCoordinates(d_, *it, root_, 0, 0, &x, &y, &child))
        t.rect = Rect{x, y, x + a.width, y + a.height};
      out.push_back(t);
    }
    (void)trap.finish();
    return out;
  }

  WindowHandle foreground() const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    Window w = window_property(root_, active_, XA_WINDOW);
    // Without the window manager's property the input focus decides. The focus may sit on an inner
    // window, hence the climb to the top one; PointerRoot means focus follows the pointer, so no
    // single window has it.
    if (!w) {
      int revert = 0;
      XGetInputFocus(d_, &w, &revert);
      w = w == PointerRoot ? 0 : top_of(w);
    }
    (void)trap.finish();
    return w;
  }

  WindowHandle root_owner(WindowHandle w) const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    // Programs set the owner hint themselves and could make it circular; the limit ends such a
    // loop after 16 steps.
    for (int depth = 0; depth < 16; ++depth) {
      const Window owner = owner_of(w);
      if (!owner) break;
      w = owner;
    }
    (void)trap.finish();
    return w;
  }

  std::uint32_t window_pid(WindowHandle w) const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    const std::uint32_t pid = w ? pid_of(w) : 0;
    (void)trap.finish();
    return pid;
  }

  bool window_visible(WindowHandle w) const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    XWindowAttributes a{};
    // IsViewable also requires the ancestors to be mapped, so a mapped window inside an unmapped
    // parent counts as not visible.
    const bool visible = w && XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
    (void)trap.finish();
    return visible;
  }

  std::optional<Rect> monitor_of(std::optional<WindowHandle> w) const override {
    // No lock is taken here, because monitor_list and top_level_windows each take it themselves.
    const std::vector<MonitorInfo> monitors = monitor_list();
    if (monitors.empty()) return std::nullopt;
    std::optional<Rect> area;
    if (w) {
      for (const TopLevelWindow& t : top_level_windows())
        if (t.handle == *w) area = t.rect;
    }
    const MonitorInfo* best = nullptr;
    std::int64_t best_overlap = 0;
    for (const MonitorInfo& m : monitors) {
      const std::int64_t o = area ? overlap(*area, m.rect) : 0;
      // The strict comparison keeps the first monitor on a tie and leaves none chosen when nothing
      // overlaps. With overlaps of 300 and 500 the second monitor wins.
      if (o > best_overlap) best = &m, best_overlap = o;
    }
    // Reached for a window that is off screen, unknown or not given: the primary monitor, or the
    // first when none is marked primary.
    if (!best) {
      auto primary = std::find_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
      best = primary != monitors.end() ? &*primary : &monitors.front();
    }
    return best->rect;
  }

  void hide_async(WindowHandle w) const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    XUnmapWindow(d_, w);
    (void)trap.finish();
  }

  std::vector<MonitorInfo> monitor_list() const override {
    std::lock_guard l(m_);
    std::vector<MonitorInfo> out;
    XErrorTrap trap(d_);
    // The resource database holds one value for the whole display, so the monitors share one
    // scale.
    const double scale = resource_scale(d_);
    int count = 0;
    if (XRRMonitorInfo* list = XRRGetMonitors(d_, root_, True, &count)) {
      for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = list[i];
        out.push_back({.rect = {m.x, m.y, m.x + m.width, m.y + m.height}, .primary = m.primary != 0, .scale = scale});
      }
      XRRFreeMonitors(list);
    }
    // Without monitors from RandR the whole screen stands in as a single primary one, so the list
    // is never empty.
    if (out.empty()) {
      const Screen* s = DefaultScreenOfDisplay(d_);
      out.push_back({.rect = {0, 0, s->width, s->height}, .primary = true, .scale = scale});
    }
    (void)trap.finish();
    return out;
  }

  void activate(WindowHandle w) const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    send_message(w, root_, active_, {2, CurrentTime, 0});  // 2: from a pager, the window manager obeys
    XRaiseWindow(d_, w);
    // Focusing a window that is not viewable is an X error; the trap catches it.
    XSetInputFocus(d_, w, RevertToParent, CurrentTime);
    (void)trap.finish();
  }

  // X11 knows no frame of its own: the outer and the client rectangle are the window's.
  std::optional<Rect> window_rect(WindowHandle w) const override { return client_rect(w); }
  std::optional<Rect> client_rect(WindowHandle w) const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child = 0;
    std::optional<Rect> out;
    if (w && XGetWindowAttributes(d_, w, &a) && XTranslateCoordinates(d_, w, root_, 0, 0, &x, &y, &child))
      out = Rect{x, y, x + a.width, y + a.height};
    (void)trap.finish();
    return out;
  }

  void place_window(WindowHandle w, const Rect& r, WindowOrder order, bool activate_it) const override {
    if (!w) return;
    {
      std::lock_guard l(m_);
      XErrorTrap trap(d_);
      // X refuses a width or height of zero, and a negative one would turn into a huge unsigned
      // number, so both are at least 1.
      XMoveResizeWindow(d_, w, r.left, r.top, unsigned(std::max(r.right - r.left, 1)),
                        unsigned(std::max(r.bottom - r.top, 1)));
      // The state asks the window manager to keep the window above others; the raise moves it up
      // directly. Other orders leave the stacking alone.
      if (order == WindowOrder::Topmost) {
        send_state(w, true, above_);
        XRaiseWindow(d_, w);
      }
      (void)trap.finish();
    }
    // activate takes the same mutex, so the block above must have released it; calling it inside
    // would lock twice.
    if (activate_it) activate(w);
  }

  // ShowInactive maps the window without raising it; Show and Restore raise it and then activate
  // it, once the lock has been released.
  void show_window(WindowHandle w, ShowMode mode) const override {
    if (!w) return;
    {
      std::lock_guard l(m_);
      XErrorTrap trap(d_);
      if (mode == ShowMode::Hide)
        XUnmapWindow(d_, w);
      else if (mode == ShowMode::ShowInactive)
        XMapWindow(d_, w);
      else
        XMapRaised(d_, w);
      (void)trap.finish();
    }
    if (mode == ShowMode::Show || mode == ShowMode::Restore) activate(w);
  }

  bool window_minimized(WindowHandle w) const override {
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    constexpr unsigned long kIconicState = 3;
    // The WM_STATE property has the atom WM_STATE as its type too, hence the name passed twice;
    // its first item is the state.
    const bool iconic = w && window_property(w, wm_state_, wm_state_) == kIconicState;
    (void)trap.finish();
    return iconic;
  }

  // A tool window leaves the taskbar and the pager; a window that is not activated takes no
  // input focus.
  void change_window_styles(WindowHandle w, unsigned add, unsigned remove) const override {
    if (!w) return;
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    // Additions go first, so a style bit present in both sets ends up removed.
    for (const auto& [bits, on] : {std::pair{add, true}, std::pair{remove, false}}) {
      if (bits & kToolWindowStyle) {
        send_state(w, on, skip_taskbar_);
        send_state(w, on, skip_pager_);
      }
      if (bits & kNoActivateStyle) {
        // XSetWMHints replaces the whole property, so the existing hints are read and written back
        // with just the input field changed. A window without hints starts from a zeroed set,
        // which lives on the stack and must not go to XFree.
        XWMHints* hints = XGetWMHints(d_, w);
        XWMHints fresh{};
        XWMHints* h = hints ? hints : &fresh;
        h->flags |= InputHint;
        h->input = on ? False : True;
        XSetWMHints(d_, w, h);
        if (hints) XFree(hints);
      }
    }
    (void)trap.finish();
  }

  void close_window(WindowHandle w) const override {
    if (!w) return;
    std::lock_guard l(m_);
    XErrorTrap trap(d_);
    // This asks the window's program to close it; the program may prompt the user or decline, so
    // the window can still exist afterwards.
    send_message(w, w, protocols_, {static_cast<long>(delete_window_), CurrentTime, 0});
    (void)trap.finish();
  }

 private:
  // A client message about `w` with its first data items, sent to the window manager (at the
  // root) or to the window itself.
  void send_message(Window w, Window to, Atom type, std::array<long, 3> data, long source = 0) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) e.xclient.data.l[i] = data[i];
    // A state message carries its source in the fourth item. An activation carries it in the
    // first, so activate puts it into the data and leaves this one 0.
    e.xclient.data.l[3] = source;
    // At the root the masks deliver the event to the window manager, which selects them there; an
    // empty mask delivers it to the client that created the window.
    XSendEvent(d_, to, False, to == root_ ? SubstructureRedirectMask | SubstructureNotifyMask : NoEventMask, &e);
  }

  // Asks the window manager to add or remove one state of the window.
  void send_state(Window w, bool add, Atom state) const {
    send_message(w, root_, net_state_, {add ? 1 : 0, static_cast<long>(state), 0}, 2);  // 2: from a pager
  }

  // Bottom first: the window manager's client list when it keeps one, else the root's children.
  std::vector<Window> stacking_order() const {
    std::vector<Window> out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, root_, stacking_, 0, 65536, False, XA_WINDOW, &type, &format, &n, &rest, &data) ==
            Success &&
        data && type == XA_WINDOW && format == 32 && n > 0) {
      // Xlib hands out 32-bit items as C longs, which take 8 bytes on 64-bit Linux, so they must
      // not be read as 32-bit integers.
      const auto* w = reinterpret_cast<const unsigned long*>(data);
      out.assign(w, w + n);
    }
    if (data) XFree(data);
    // An empty or missing client list falls through to the root's children, which the server also
    // returns bottom first.
    if (!out.empty()) return out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d_, root_, &root, &parent, &children, &count) && children) out.assign(children, children + count);
    if (children) XFree(children);
    return out;
  }

  // One 32-bit item of a property, 0 when it is missing or of another type.
  unsigned long window_property(Window w, Atom property, Atom want) const {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, rest = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // A length of 1 fetches just the first item, so a longer property such as WM_STATE still
    // arrives with n equal to 1.
    if (XGetWindowProperty(d_, w, property, 0, 1, False, want, &type, &format, &n, &rest, &data) == Success && data &&
        type == want && format == 32 && n == 1)
      value = *reinterpret_cast<const unsigned long*>(data);
    if (data) XFree(data);
    return value;
  }

  std::uint32_t pid_of(Window w) const { return static_cast<std::uint32_t>(window_property(w, pid_, XA_CARDINAL)); }

  Window owner_of(Window w) const {
    Window owner = 0;
    // A hint that names the root window points at no real owner and counts as none.
    return XGetTransientForHint(d_, w, &owner) && owner != root_ ? owner : 0;
  }

  // The root's child that holds `w`.
  Window top_of(Window w) const {
    // Climbs until the parent is the root. The result is 0 for the root itself, for a window that
    // vanishes on the way and for nesting beyond 64 levels.
    for (int depth = 0; w && w != root_ && depth < 64; ++depth) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(d_, w, &root, &parent, &children, &count)) return 0;
      // The query allocates the list of children even though the parent alone is wanted.
      if (children) XFree(children);
      if (parent == root_) return w;
      w = parent;
    }
    return 0;
  }

  Display* d_;
  Window root_;
  Atom pid_ = 0, active_ = 0, stacking_ = 0, wm_state_ = 0, net_state_ = 0, above_ = 0, skip_taskbar_ = 0,
       skip_pager_ = 0, protocols_ = 0, delete_window_ = 0;
  // Mutable because the const methods lock it; it keeps threads from interleaving their requests
  // and error traps on the shared connection.
  mutable std::mutex m_;
};

}  // namespace

// The null name makes Xlib use the DISPLAY variable. Null is returned when no connection can be
// made.
std::unique_ptr<Desktop> open_x11_desktop() {
  if (Display* d = XOpenDisplay(nullptr)) return std::make_unique<X11Desktop>(d);
  return nullptr;
}

const Desktop& system_desktop() {
  // The choice is made once, even when several threads ask first together; a display that appears
  // later is not picked up.
  static const std::unique_ptr<Desktop> desktop = [] {
    std::unique_ptr<Desktop> d = open_x11_desktop();
    return d ? std::move(d) : std::make_unique<InertDesktop>();
  }();
  return *desktop;
}

}  // namespace vnk::platform
