// The desktop on Windows: top-level windows in Z order by EnumWindows, their owners, processes,
// visibility and rectangles, the foreground window, and the monitors with their DPI; windows
// of other programs moved, shown, styled and closed with the system's window calls.
#ifdef _WIN32

#include <windows.h>

#include "vnk/platform/desktop.hpp"

namespace vnk::platform {
namespace {

// Handles cross the interface as integers, and a null HWND becomes 0, the value the methods below
// test for as no window.
HWND hwnd_of(WindowHandle w) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w)); }
WindowHandle handle_of(HWND w) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(w)); }
Rect rect_of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// GetDpiForMonitor lives in shcore.dll, which older systems lack: looked up once, and without
// it every monitor counts as 96 DPI.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;

// The lambda runs on the first call alone, and C++ makes other threads wait until it has finished.
// On success shcore.dll stays loaded, because the pointer kept in fn leads into it.
GetDpiForMonitorFn dpi_for_monitor() {
  static const GetDpiForMonitorFn fn = [] {
    HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!shcore) return GetDpiForMonitorFn{};
    FARPROC p = ::GetProcAddress(shcore, "GetDpiForMonitor");
    if (!p) {
      ::FreeLibrary(shcore);
      return GetDpiForMonitorFn{};
    }
    // The step through a plain function pointer keeps compilers from warning about a cast between
    // unlike function types.
    return reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void (*)()>(p));
  }();
  return fn;
}

// The scale is the horizontal DPI over 96, so 144 gives 1.5 and 192 gives 2.0. A failed call or a
// DPI of zero falls through to 1.0, so callers can divide by the result.
double monitor_scale(HMONITOR m) {
  UINT x = 0, y = 0;
  if (GetDpiForMonitorFn fn = dpi_for_monitor(); fn && SUCCEEDED(fn(m, kEffectiveDpi, &x, &y)) && x > 0)
    return x / 96.0;
  return 1.0;
}

std::optional<MONITORINFO> info_of(HMONITOR m) {
  MONITORINFO info{};
  // GetMonitorInfoW reads cbSize to learn which structure it was given and fails when it is not
  // set.
  info.cbSize = sizeof info;
  if (!m || !::GetMonitorInfoW(m, &info)) return std::nullopt;
  return info;
}

// The LPARAM carries the address of the caller's vector, which works because EnumWindows returns
// only after its last callback. TRUE asks for the next window; FALSE would end the list early.
BOOL CALLBACK collect_window(HWND w, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
  return TRUE;
}

// A monitor whose details cannot be read is left out, and the walk still goes on to the next one.
BOOL CALLBACK collect_monitor(HMONITOR m, HDC, LPRECT, LPARAM out) {
  if (auto info = info_of(m))
    reinterpret_cast<std::vector<MonitorInfo>*>(out)->push_back(
        {.rect = rect_of(info->rcMonitor), .primary = (info->dwFlags & MONITORINFOF_PRIMARY) != 0, .scale = monitor_scale(m)});
  return TRUE;
}

class WindowsDesktop final : public Desktop {
 public:
  // Handles are gathered first and queried afterwards, so a window may close in between. Such a
  // window still gets an entry, with pid 0 when its process can no longer be found.
  std::vector<TopLevelWindow> top_level_windows() const override {
    std::vector<HWND> handles;
    (void)::EnumWindows(collect_window, reinterpret_cast<LPARAM>(&handles));
    std::vector<TopLevelWindow> out;
    out.reserve(handles.size());
    for (HWND w : handles) {
      TopLevelWindow t{.handle = handle_of(w), .pid = window_pid(handle_of(w)), .visible = ::IsWindowVisible(w) != 0,
                       .owner = handle_of(::GetWindow(w, GW_OWNER))};
      // When the call fails, rect keeps the value TopLevelWindow starts with.
      if (RECT r; ::GetWindowRect(w, &r)) t.rect = rect_of(r);
      out.push_back(t);
    }
    return out;
  }

  WindowHandle foreground() const override { return handle_of(::GetForegroundWindow()); }

  // GA_ROOTOWNER climbs through parents and owners, so a dialog leads to the main window that owns
  // it. When the system gives no answer the window counts as its own root.
  WindowHandle root_owner(WindowHandle w) const override {
    if (!w) return 0;
    HWND root = ::GetAncestor(hwnd_of(w), GA_ROOTOWNER);
    return root ? handle_of(root) : w;
  }

  // Zero means no window or a failed lookup.
  std::uint32_t window_pid(WindowHandle w) const override {
    DWORD pid = 0;
    if (!w || !::GetWindowThreadProcessId(hwnd_of(w), &pid)) return 0;
    return pid;
  }

  bool window_visible(WindowHandle w) const override { return w && ::IsWindowVisible(hwnd_of(w)); }

  // Without a window the point 0,0 is used, which lies on the primary monitor. A window that
  // touches no monitor also gets the primary one. The result is the full monitor area, taskbar
  // included.
  std::optional<Rect> monitor_of(std::optional<WindowHandle> w) const override {
    HMONITOR m = w ? ::MonitorFromWindow(hwnd_of(*w), MONITOR_DEFAULTTOPRIMARY)
                   : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    auto info = info_of(m);
    if (!info) return std::nullopt;
    return rect_of(info->rcMonitor);
  }

  // ShowWindowAsync hands the request to the window's own thread, so a program that hangs does not
  // block the caller.
  void hide_async(WindowHandle w) const override {
    if (w) (void)::ShowWindowAsync(hwnd_of(w), SW_HIDE);
  }

  std::vector<MonitorInfo> monitor_list() const override {
    std::vector<MonitorInfo> out;
    (void)::EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&out));
    return out;
  }

  void activate(WindowHandle w) const override {
    if (w) (void)::SetForegroundWindow(hwnd_of(w));
  }

  std::optional<Rect> window_rect(WindowHandle w) const override {
    RECT r;
    if (!w || !::GetWindowRect(hwnd_of(w), &r)) return std::nullopt;
    return rect_of(r);
  }

  std::optional<Rect> client_rect(WindowHandle w) const override {
    RECT r;
    POINT origin{0, 0};
    if (!w || !::GetClientRect(hwnd_of(w), &r) || !::ClientToScreen(hwnd_of(w), &origin)) return std::nullopt;
    // GetClientRect reports left and top as 0, so right and bottom are the width and height. An
    // origin at 100,130 with a client area of 800 by 600 gives 100,130,900,730.
    return Rect{origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
  }

  // Keep leaves the Z order alone, and the system then ignores the insert-after handle. Topmost
  // passes HWND_TOPMOST; any other order passes null, which equals HWND_TOP. SetWindowPos wants a
  // size, so the edges are subtracted: left 100 and right 900 give a width of 800.
  void place_window(WindowHandle w, const Rect& r, WindowOrder order, bool activate) const override {
    if (!w) return;
    UINT flags = activate ? 0 : SWP_NOACTIVATE;
    if (order == WindowOrder::Keep) flags |= SWP_NOZORDER | SWP_NOOWNERZORDER;
    (void)::SetWindowPos(hwnd_of(w), order == WindowOrder::Topmost ? HWND_TOPMOST : nullptr, r.left, r.top,
                         r.right - r.left, r.bottom - r.top, flags);
  }

  void show_window(WindowHandle w, ShowMode mode) const override {
    if (!w) return;
    // Indexed by the numeric value of ShowMode, so the order here must follow the enumerators, and
    // a new mode needs its own entry.
    static constexpr int kCommands[] = {SW_HIDE, SW_SHOW, SW_SHOWNOACTIVATE, SW_RESTORE};
    (void)::ShowWindow(hwnd_of(w), kCommands[static_cast<int>(mode)]);
  }

  bool window_minimized(WindowHandle w) const override { return w && ::IsIconic(hwnd_of(w)); }

  void change_window_styles(WindowHandle w, unsigned add, unsigned remove) const override {
    if (!w) return;
    const auto bits = [](unsigned styles) {
      LONG_PTR out = 0;
      if (styles & kToolWindowStyle) out |= WS_EX_TOOLWINDOW;
      if (styles & kNoActivateStyle) out |= WS_EX_NOACTIVATE;
      if (styles & kClickThroughStyle) out |= WS_EX_TRANSPARENT | WS_EX_LAYERED;
      return out;
    };
    const HWND h = hwnd_of(w);
    const LONG_PTR before = ::GetWindowLongPtrW(h, GWL_EXSTYLE);
    // Additions come first, so a style named in both add and remove ends up cleared. Bits outside
    // the three known styles keep their state.
    const LONG_PTR after = (before | bits(add)) & ~bits(remove);
    // Leaving here spares an unchanged window the frame refresh below.
    if (after == before) return;
    (void)::SetWindowLongPtrW(h, GWL_EXSTYLE, after);
    // A layered window is drawn only once it has its opacity.
    if ((after & WS_EX_LAYERED) && !(before & WS_EX_LAYERED)) (void)::SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA);
    (void)::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  // WM_CLOSE is posted, so the call returns before the window has handled it, and the program may
  // ask its user or stay open.
  void close_window(WindowHandle w) const override {
    if (w) (void)::PostMessageW(hwnd_of(w), WM_CLOSE, 0, 0);
  }
};

}  // namespace

// Built on the first call and kept until the program ends. The class has no fields, so callers
// share no state through it.
const Desktop& system_desktop() {
  static const WindowsDesktop desktop;
  return desktop;
}

}  // namespace vnk::platform

#endif
