// The desktop on Windows: windows the test makes, found among the top-level windows with their
// process, owner, rectangle and visibility; the foreground and the monitors.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "vnk/platform/desktop.hpp"

using namespace vnk::platform;

namespace {

WindowHandle handle_of(HWND w) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(w)); }

// A top-level window of this thread, destroyed with the object; with an owner, a pop-up (the
// kind whose owner is its parent, as dialogs are).
struct TestWindow {
  // Null when the window could not be made or a test has already destroyed it; the destructor then
  // leaves it alone.
  HWND hwnd = nullptr;
  TestWindow(RECT r, HWND owner) {
    // Neither style includes WS_VISIBLE, so a window starts hidden and the tests decide when it
    // shows.
    const DWORD style = owner ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    // The call takes a width and a height, not a corner: {40, 50, 440, 350} becomes 400 by 300 at
    // (40, 50).
    hwnd = ::CreateWindowExW(0, L"STATIC", L"vantora test", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  ~TestWindow() {
    if (hwnd) ::DestroyWindow(hwnd);
  }
  WindowHandle handle() const { return handle_of(hwnd); }
};

// Takes a new list at each call, so a change made just before is seen; none when the window is not
// in it.
std::optional<TopLevelWindow> listed(const Desktop& d, WindowHandle w) {
  for (const TopLevelWindow& t : d.top_level_windows())
    if (t.handle == w) return t;
  return std::nullopt;
}

// Windows need the system's display; without one (Wine with no X server) there are none.
#define SKIP_WITHOUT_WINDOWS(window) \
  if (!(window).hwnd) GTEST_SKIP() << "no window can be made here: " << ::GetLastError()

TEST(DesktopWindows, AWindowIsFoundWithItsProcessOwnerRectangleAndVisibility) {
  const Desktop& d = system_desktop();
  TestWindow main({40, 50, 440, 350}, nullptr);
  SKIP_WITHOUT_WINDOWS(main);
  // A chain of three, so that root_owner has two steps to climb from the last. Destruction runs in
  // reverse order, each owned window before its owner, because destroying an owner takes its owned
  // windows along.
  TestWindow owned({60, 70, 260, 170}, main.hwnd), owned_by_owned({80, 90, 100, 110}, owned.hwnd);
  ASSERT_TRUE(owned.hwnd && owned_by_owned.hwnd);
  ::ShowWindow(main.hwnd, SW_SHOWNOACTIVATE);

  const auto found = listed(d, main.handle());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pid, ::GetCurrentProcessId());
  EXPECT_TRUE(found->visible);
  EXPECT_EQ(found->owner, 0u);
  EXPECT_EQ(found->rect, (Rect{40, 50, 440, 350}));
  const auto second = listed(d, owned.handle());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->owner, main.handle());
  // It was never shown, and a hidden window still has to be listed.
  EXPECT_FALSE(second->visible);
  EXPECT_EQ(second->rect, (Rect{60, 70, 260, 170}));

  // The main window has no owner and must come out as its own root.
  for (const TestWindow* w : {&main, &owned, &owned_by_owned}) EXPECT_EQ(d.root_owner(w->handle()), main.handle());
  EXPECT_EQ(d.root_owner(0), 0u);
  EXPECT_EQ(d.window_pid(owned.handle()), ::GetCurrentProcessId());
  EXPECT_EQ(d.window_pid(0), 0u);
  EXPECT_TRUE(d.window_visible(main.handle()));
  // Hiding must not take the window off the list: the second check below reads the entry found
  // there.
  d.hide_async(main.handle());
  EXPECT_FALSE(d.window_visible(main.handle()));
  EXPECT_FALSE(listed(d, main.handle())->visible);

  // The handle is saved first because the exchange nulls the member, which keeps the destructor
  // from destroying the window again. The stale handle must then give the empty answers: not
  // listed, process 0, not visible.
  const WindowHandle destroyed = owned_by_owned.handle();
  ::DestroyWindow(std::exchange(owned_by_owned.hwnd, nullptr));
  EXPECT_FALSE(listed(d, destroyed));
  EXPECT_EQ(d.window_pid(destroyed), 0u);
  EXPECT_FALSE(d.window_visible(destroyed));
}

TEST(DesktopWindows, ActivationGivesTheForegroundAndMonitorsAnswerSensibly) {
  const Desktop& d = system_desktop();
  const std::vector<MonitorInfo> monitors = d.monitor_list();
  ASSERT_FALSE(monitors.empty());
  EXPECT_EQ(std::count_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; }), 1);
  const MonitorInfo primary = *std::find_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
  for (const MonitorInfo& m : monitors) {
    EXPECT_LT(m.rect.left, m.rect.right);
    EXPECT_LT(m.rect.top, m.rect.bottom);
    // The finite check is needed beside the comparison, since infinity is also greater than zero.
    EXPECT_TRUE(std::isfinite(m.scale) && m.scale > 0) << m.scale;
  }
  // With no window given, the answer is the primary monitor.
  EXPECT_EQ(d.monitor_of(std::nullopt), primary.rect);

  // The primary monitor has its top left corner at (0, 0), so these small positive coordinates put
  // both windows on it.
  TestWindow first({100, 100, 300, 200}, nullptr), second({120, 120, 320, 220}, nullptr);
  SKIP_WITHOUT_WINDOWS(first);
  // A window on the primary monitor, and one far off every monitor, which counts as on it.
  EXPECT_EQ(d.monitor_of(first.handle()), primary.rect);
  ::SetWindowPos(second.hwnd, nullptr, -50000, -50000, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(d.monitor_of(second.handle()), primary.rect);

  // The order matters: `second` is activated last, so it is the foreground window when the list is
  // taken below.
  for (const TestWindow* w : {&first, &second}) {
    ::ShowWindow(w->hwnd, SW_SHOW);
    d.activate(w->handle());
    EXPECT_EQ(d.foreground(), w->handle());
  }
  // The foreground window is the top of the order.
  const auto windows = d.top_level_windows();
  const auto at = [&](WindowHandle h) {
    return std::find_if(windows.begin(), windows.end(), [h](const TopLevelWindow& t) { return t.handle == h; });
  };
  // The list runs from the top of the order down, so the window activated last has the earlier
  // position.
  EXPECT_LT(at(second.handle()), at(first.handle()));
}

TEST(DesktopWindows, WindowsAreMovedShownStyledAndClosedWithTheSystemsCalls) {
  const Desktop& d = system_desktop();
  TestWindow w({100, 100, 500, 400}, nullptr);
  SKIP_WITHOUT_WINDOWS(w);
  const WindowHandle h = w.handle();
  ASSERT_TRUE(d.window_rect(h));
  EXPECT_EQ(d.window_rect(h), (Rect{100, 100, 500, 400}));
  // The client rectangle starts at (0, 0), so its right and bottom are a width and a height. Added
  // to the corner's screen position they give screen coordinates: a corner at (108, 131) with a
  // size of 384 by 261 ends at (492, 392).
  RECT client{};
  ::GetClientRect(w.hwnd, &client);
  POINT origin{0, 0};
  ::ClientToScreen(w.hwnd, &origin);
  EXPECT_EQ(d.client_rect(h), (Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}));
  EXPECT_FALSE(d.window_rect(0));
  EXPECT_FALSE(d.client_rect(0));

  d.place_window(h, Rect{40, 50, 440, 350}, WindowOrder::Topmost, false);
  EXPECT_EQ(d.window_rect(h), (Rect{40, 50, 440, 350}));
  EXPECT_TRUE(::GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Keep moves and sizes the window without touching its place in the order, so the topmost style
  // set by the call before must still be there.
  d.place_window(h, Rect{60, 70, 260, 170}, WindowOrder::Keep, false);
  EXPECT_EQ(d.window_rect(h), (Rect{60, 70, 260, 170}));
  EXPECT_TRUE(::GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Hide stands between the two showing modes so that the last one starts from a hidden window and
  // has something to change.
  struct Step {
    ShowMode mode;
    bool visible;
  } steps[] = {{ShowMode::ShowInactive, true}, {ShowMode::Hide, false}, {ShowMode::Show, true}};
  for (const Step& s : steps) {
    d.show_window(h, s.mode);
    EXPECT_EQ(d.window_visible(h), s.visible) << static_cast<int>(s.mode);
  }
  ::ShowWindow(w.hwnd, SW_MINIMIZE);
  EXPECT_TRUE(d.window_minimized(h));
  d.show_window(h, ShowMode::Restore);
  EXPECT_FALSE(d.window_minimized(h));
  EXPECT_TRUE(d.window_visible(h));

  const auto ex = [&] { return ::GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE); };
  // The first mask is added and the second removed; a style in neither stays, as the later removal
  // of click-through alone shows.
  d.change_window_styles(h, kToolWindowStyle | kNoActivateStyle | kClickThroughStyle, 0);
  // Three styles are asked for but four system bits expected, because click-through takes both
  // WS_EX_TRANSPARENT and WS_EX_LAYERED. Removing it has to clear both.
  const LONG_PTR all = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED;
  EXPECT_EQ(ex() & all, all);
  BYTE alpha = 0;
  DWORD flags = 0;
  // This call fails on a layered window whose attributes were never set, so its success already
  // shows that they were.
  ASSERT_TRUE(::GetLayeredWindowAttributes(w.hwnd, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 255);  // a layered window is drawn opaque
  d.change_window_styles(h, 0, kClickThroughStyle);
  EXPECT_EQ(ex() & all, LONG_PTR(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE));

  // Closing asks the window as its close button does: a window that obeys is gone.
  d.close_window(h);
  // The close request reaches the window through this thread's message queue, so the loop has to
  // run for it to take effect. IsWindow is asked first because GetMessageW would block once the
  // window is gone and the queue is empty.
  MSG msg;
  while (::IsWindow(w.hwnd) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
  EXPECT_FALSE(::IsWindow(w.hwnd));
  // The window no longer exists, and the destructor must not pass on a handle the system may have
  // given to another one.
  w.hwnd = nullptr;
}

}  // namespace

#endif
