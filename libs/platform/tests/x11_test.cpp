// The X11 pieces against an X server of the test's own; skipped when Xvfb cannot start.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>

#include "support/xvfb.hpp"
#include "vnk/platform/desktop.hpp"
#include "vnk/platform/hotkeys.hpp"
#include "vnk/platform/key_injector.hpp"

using namespace vnk::platform;

namespace {

class X11Test : public ::testing::Test {
 protected:
  // One server serves the whole suite, so windows, focus and root properties left by one test
  // would be seen by the next.
  static void SetUpTestSuite() { server_ = new vnk::test::XvfbServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // Skipping here, before the test body, keeps the body from running without a server.
  void SetUp() override {
    if (!server_->running()) GTEST_SKIP() << server_->reason();
  }
  // The arguments go through the shell as they are, and one call can chain several xdotool
  // commands, which run in order.
  static void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
  }
  static vnk::test::XvfbServer* server_;
};
vnk::test::XvfbServer* X11Test::server_ = nullptr;

// The hot keys of a queue of the test's own.
struct Keys {
  // The order of the fields matters: the queue must be open before the hot keys attach to it, and
  // destruction in reverse order ends the hot keys while the queues still exist.
  ThreadQueues queues;
  std::uint32_t id = queues.open();
  std::unique_ptr<HotKeys> keys = open_thread_hotkeys(queues, id);
  // The wparam of a hot key message is the id the key was registered with.
  std::uint64_t next() { return keys->get_message()->wparam; }
};

}  // namespace

TEST_F(X11Test, HotKeysFireOncePerPressOfAGrabbedKey) {
  Keys k;
  ASSERT_TRUE(k.keys->register_key(1, kVkOem3));
  ASSERT_TRUE(k.keys->register_key(7, kVkF8));  // a marker: events arrive in order
  xdotool("key grave");
  xdotool("key grave");
  // Held for 0.9 seconds so that the server's auto-repeat can set in; the repeats must not count
  // as further presses.
  xdotool("keydown grave sleep 0.9 keyup grave");
  // An X key grab matches an exact modifier state, so the key is pressed once with Num Lock on and
  // once with Caps Lock on. Each lock is switched off again afterwards.
  xdotool("key Num_Lock key grave key Num_Lock key Caps_Lock key grave key Caps_Lock");
  xdotool("key F8");
  // Two taps, one long press and two presses under a lock make 2 + 1 + 2 = 5. A sixth message from
  // a repeat would turn up where the marker 7 is expected.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(k.next(), 1u) << i;
  EXPECT_EQ(k.next(), 7u);

  k.keys->unregister_key(1);
  xdotool("key grave key F8");
  // The marker coming first proves that the released key sent nothing, without waiting for a
  // silence.
  EXPECT_EQ(k.next(), 7u);
  // Messages posted by other threads come through the same wait.
  ASSERT_TRUE(k.queues.post(k.id, {kWmApp + 1, 0, 0}));
  EXPECT_EQ(k.keys->get_message()->message, kWmApp + 1);
}

TEST_F(X11Test, AKeyHeldElsewhereIsRefusedWithTheServersError) {
  Keys first, second;
  ASSERT_TRUE(first.keys->register_key(1, kVkHome));
  // The X server gives a key grab to one client at a time and answers a second one with BadAccess.
  auto refused = second.keys->register_key(1, kVkHome);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("BadAccess"), std::string::npos) << refused.error();
  EXPECT_FALSE(second.keys->register_key(3, 0x41));  // a key the hot keys do not know
  first.keys->unregister_key(1);
  EXPECT_TRUE(second.keys->register_key(1, kVkHome));
}

TEST_F(X11Test, InjectedF24ReachesItsHotKey) {
  Keys k;
  ASSERT_TRUE(k.keys->register_key(2, kVkF24));
  ASSERT_TRUE(k.keys->register_key(1, kVkInsert));
  auto injector = open_key_injector();
  ASSERT_TRUE(injector->tap(kVkF24));
  // A real key press follows the injected one, so a lost F24 shows as a 1 in first place instead
  // of an endless wait.
  xdotool("key Insert");
  EXPECT_EQ(k.next(), 2u);
  EXPECT_EQ(k.next(), 1u);
}

TEST_F(X11Test, DesktopWindowsForegroundOwnersAndMonitors) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window root = DefaultRootWindow(d);
  // Creates a window without a border; a pid of 0 leaves the process property off, and `map`
  // decides whether the window is shown.
  auto make = [&](int x, int y, unsigned w, unsigned h, long pid, bool map) {
    Window win = XCreateSimpleWindow(d, root, x, y, w, h, 0, 0, 0);
    if (pid) {
      // Xlib takes property data of format 32 as an array of long, even where long has 64 bits, so
      // the value must have that width.
      const unsigned long value = static_cast<unsigned long>(pid);
      XChangeProperty(d, win, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&value), 1);
    }
    if (map) XMapWindow(d, win);
    return win;
  };
  const Window game = make(10, 20, 300, 200, 4242, true);
  const Window hidden = make(0, 0, 50, 50, 4243, false);
  const Window dialog = make(40, 40, 100, 80, 4242, true);
  // This hint is what makes the game window the owner of the dialog.
  XSetTransientForHint(d, dialog, game);
  XSync(d, False);
  XSetInputFocus(d, game, RevertToParent, CurrentTime);
  // The desktop object does not use this connection, so the server must have carried out the
  // requests above before it looks.
  XSync(d, False);

  auto desktop = open_x11_desktop();
  ASSERT_NE(desktop, nullptr);
  const std::vector<TopLevelWindow> windows = desktop->top_level_windows();
  // Gives the window's place in the list, or -1 when it is not listed; the signed type makes room
  // for that.
  auto at = [&](Window w) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < windows.size(); ++i)
      if (windows[i].handle == w) return std::ptrdiff_t(i);
    return -1;
  };
  ASSERT_GE(at(game), 0);
  ASSERT_GE(at(hidden), 0);
  ASSERT_GE(at(dialog), 0);
  EXPECT_LT(at(dialog), at(game));  // top of the stack first
  const TopLevelWindow& g = windows[std::size_t(at(game))];
  EXPECT_EQ(g.pid, 4242u);
  EXPECT_TRUE(g.visible);
  EXPECT_EQ(g.owner, 0u);
  // The rectangle holds edges, not a size: 10 + 300 = 310 and 20 + 200 = 220.
  EXPECT_EQ(g.rect, (Rect{10, 20, 310, 220}));
  EXPECT_FALSE(windows[std::size_t(at(hidden))].visible);
  EXPECT_EQ(windows[std::size_t(at(dialog))].owner, game);
  EXPECT_EQ(desktop->root_owner(dialog), game);
  EXPECT_EQ(desktop->window_pid(hidden), 4243u);
  EXPECT_EQ(desktop->window_pid(0x7fffff), 0u);  // no such window: no answer, no fault
  EXPECT_EQ(desktop->foreground(), game);

  const std::vector<MonitorInfo> monitors = desktop->monitor_list();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(monitors[0].scale, 1.0);
  EXPECT_EQ(desktop->monitor_of(game), monitors[0].rect);
  // Without a window the answer is still a monitor, here the only one.
  EXPECT_EQ(desktop->monitor_of(std::nullopt), monitors[0].rect);

  desktop->activate(dialog);
  EXPECT_EQ(desktop->foreground(), dialog);
  // A window manager's word on the active window goes first.
  const unsigned long active = game;
  // The test plays the window manager here. The input focus is still on the dialog, so getting the
  // game window back shows that the property outranks the focus.
  XChangeProperty(d, root, XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&active), 1);
  XSync(d, False);
  EXPECT_EQ(desktop->foreground(), game);
  // The root window outlives this test, and a stale property would mislead later questions about
  // the foreground.
  XDeleteProperty(d, root, XInternAtom(d, "_NET_ACTIVE_WINDOW", False));

  desktop->hide_async(game);
  XSync(d, False);
  EXPECT_FALSE(desktop->window_visible(game));
  // Closing the connection also destroys the windows made through it.
  XCloseDisplay(d);
}

TEST_F(X11Test, DesktopMovesShowsHidesAndClosesAWindow) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 20, 300, 200, 0, 0, 0);
  Atom protocols = XInternAtom(d, "WM_DELETE_WINDOW", False);
  // Declares that the window takes close requests as messages; the last step of the test depends
  // on it.
  XSetWMProtocols(d, win, &protocols, 1);
  XSelectInput(d, win, StructureNotifyMask);
  XMapWindow(d, win);
  XSync(d, False);

  auto desktop = open_x11_desktop();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->window_rect(win), (Rect{10, 20, 310, 220}));
  // No border and no window manager's frame, so the client area equals the whole window.
  EXPECT_EQ(desktop->client_rect(win), (Rect{10, 20, 310, 220}));
  EXPECT_EQ(desktop->window_rect(0), std::nullopt);

  // The new edges make the window 440 - 40 = 400 wide and 350 - 50 = 300 high, so both place and
  // size change.
  desktop->place_window(win, Rect{40, 50, 440, 350}, WindowOrder::Topmost, false);
  XSync(d, False);
  EXPECT_EQ(desktop->window_rect(win), (Rect{40, 50, 440, 350}));

  desktop->show_window(win, ShowMode::Hide);
  XSync(d, False);
  EXPECT_FALSE(desktop->window_visible(win));
  desktop->show_window(win, ShowMode::ShowInactive);
  XSync(d, False);
  EXPECT_TRUE(desktop->window_visible(win));
  EXPECT_FALSE(desktop->window_minimized(win));

  // A tool window that is never activated: out of the taskbar and taking no input focus.
  desktop->change_window_styles(win, kToolWindowStyle | kNoActivateStyle, 0);
  XSync(d, False);
  XWMHints* hints = XGetWMHints(d, win);
  ASSERT_NE(hints, nullptr);
  // The input field means something only when this flag is set, so the flag is checked first.
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_FALSE(hints->input);
  XFree(hints);

  // Closing asks the window, as its close button does.
  desktop->close_window(win);
  // The False argument keeps queued events; True would throw away the message looked for next.
  XSync(d, False);
  bool asked = false;
  // Goes through the queued client messages without waiting and stops at the first whose data
  // names the delete protocol, or when none is left.
  for (XEvent e; !asked && XCheckTypedWindowEvent(d, win, ClientMessage, &e);)
    asked = e.xclient.data.l[0] == static_cast<long>(protocols);
  EXPECT_TRUE(asked);
  XCloseDisplay(d);
}
