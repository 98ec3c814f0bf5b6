/*
 * Runs the tray icon and its menu from a thread that owns the window and a message loop.
 * start_tray starts that thread and waits for run_tray to answer through a promise; from then on
 * the window procedure reaches the tray's state through g_tray. Clicks and menu choices are posted
 * to the main thread, so the callbacks in the spec do not run on the tray's thread. stop_tray
 * sends the window a message, so the icon is removed on the thread that added it.
 */
#ifdef _WIN32

#include "tray_windows.hpp"

#include <windows.h>
#include <shellapi.h>

#include <future>
#include <memory>

#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::shell {
namespace {

constexpr UINT kTrayMessage = WM_APP + 17;
constexpr UINT kStopMessage = WM_APP + 18;
constexpr UINT kStopWaitMs = 2000;
constexpr UINT kIconId = 1;
// Menu ids start above zero because TrackPopupMenu answers 0 when nothing was chosen; the item at
// index 2 has id 102.
constexpr UINT kFirstCommand = 100;
constexpr wchar_t kClassName[] = L"VantoraTrayWindow";

struct Tray {
  TraySpec spec;
  Shell* shell = nullptr;
  std::string icon_png;
  HWND window = nullptr;
  HICON icon = nullptr;
  UINT taskbar_created = 0;
  NotifyIconCall notify = nullptr;
  bool removed = false;  // on the tray's thread: the icon is gone for good
};

Tray* g_tray = nullptr;  // one per process, lives until the process ends

std::string last_error_text() { return core::windows_error_text(::GetLastError()); }

// Shell_NotifyIconW sets no error of its own in most of its failures.
std::string notify_error_text(DWORD code) {
  return code != ERROR_SUCCESS ? core::windows_error_text(code) : std::string(texts::kTrayRefused);
}

// An empty PNG and one the system cannot turn into an icon both end at the stock application icon.
HICON make_icon(std::string_view png) {
  if (!png.empty()) {
    int side = ::GetSystemMetrics(SM_CXSMICON);
    auto* bytes = reinterpret_cast<PBYTE>(const_cast<char*>(png.data()));
    if (HICON icon = ::CreateIconFromResourceEx(bytes, static_cast<DWORD>(png.size()), TRUE, 0x00030000, side, side,
                                                LR_DEFAULTCOLOR))
      return icon;
  }
  return ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

// The window and uID together identify the icon, so adding it, setting its version and deleting it
// must start from the same values.
NOTIFYICONDATAW icon_data(const Tray& tray) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray.window;
  data.uID = kIconId;
  return data;
}

std::expected<void, std::string> add_icon(const Tray& tray) {
  NOTIFYICONDATAW data = icon_data(tray);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = tray.icon;
  std::wstring tip = core::utf8_to_wide(tray.spec.tooltip);
  // szTip holds 128 units: a longer tip is cut to 127, and the zeroed structure supplies the
  // terminator.
  tip.resize(std::min<std::size_t>(tip.size(), std::size(data.szTip) - 1));
  std::copy(tip.begin(), tip.end(), data.szTip);
  ::SetLastError(ERROR_SUCCESS);
  if (!tray.notify(NIM_ADD, &data)) return std::unexpected(notify_error_text(::GetLastError()));
  // The version has to be set again after each add. tray_window_proc relies on version 4, where
  // the event is in the low word of lparam and a right click comes as WM_CONTEXTMENU.
  data.uVersion = NOTIFYICON_VERSION_4;
  tray.notify(NIM_SETVERSION, &data);
  return {};
}

void show_menu(const Tray& tray) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  for (std::size_t i = 0; i < tray.spec.items.size(); ++i)
    ::AppendMenuW(menu, MF_STRING, kFirstCommand + i, core::utf8_to_wide(tray.spec.items[i].label).c_str());
  POINT at{};
  ::GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only while its owner is in front.
  ::SetForegroundWindow(tray.window);
  UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, tray.window, nullptr));
  ::PostMessageW(tray.window, WM_NULL, 0, 0);
  ::DestroyMenu(menu);
  // A dismissed menu gives 0 and stops here, before the subtraction could wrap. With three items,
  // 101 gives index 1.
  if (chosen < kFirstCommand || chosen - kFirstCommand >= tray.spec.items.size() || !tray.spec.on_menu) return;
  std::string id = tray.spec.items[chosen - kFirstCommand].id;
  tray.shell->post_to_main([on_menu = tray.spec.on_menu, id] { on_menu(id); });
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Tray* tray = g_tray;
  if (tray && message == kTrayMessage) {
    switch (LOWORD(lparam)) {
      case WM_LBUTTONUP:
        if (tray->spec.on_left_click) tray->shell->post_to_main(tray->spec.on_left_click);
        break;
      case WM_CONTEXTMENU:
        show_menu(*tray);
        break;
      default:
        break;
    }
    return 0;
  }
  // Explorer started again, or for the first time: the notification area is new and empty.
  if (tray && tray->taskbar_created != 0 && message == tray->taskbar_created) {
    if (!tray->removed) (void)add_icon(*tray);
    return 0;
  }
  if (tray && message == kStopMessage) {
    if (!tray->removed) {
      NOTIFYICONDATAW data = icon_data(*tray);
      tray->notify(NIM_DELETE, &data);
      // Keeps a later "TaskbarCreated" from adding the icon again and a second stop from deleting
      // it twice.
      tray->removed = true;
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// On the tray's thread: the window and the icon, then the thread's message loop.
void run_tray(Tray* tray, std::promise<std::expected<void, std::string>>& ready) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = tray_window_proc;
  cls.hInstance = instance;
  cls.lpszClassName = kClassName;
  tray->taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
  tray->icon = make_icon(tray->icon_png);
  if (!::RegisterClassExW(&cls) ||
      !(tray->window = ::CreateWindowExW(0, kClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr))) {
    ready.set_value(std::unexpected(last_error_text()));
    return;
  }
  // Set only once the window exists: messages sent during its creation find null and go to
  // DefWindowProcW.
  g_tray = tray;
  // A failed add is answered, and the loop runs all the same, for a later "TaskbarCreated".
  ready.set_value(add_icon(*tray));
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace

std::expected<void, std::string> start_tray(TraySpec spec, Shell& shell, std::string_view icon_png,
                                            NotifyIconCall notify) {
  if (g_tray) return std::unexpected(std::string(texts::kTrayExists));
  auto* tray = new Tray{std::move(spec), &shell, std::string(icon_png)};
  tray->notify = notify;
  // Shared, because this function may return while the thread is still leaving set_value; the
  // thread's copy keeps the promise alive.
  auto ready = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto answer = ready->get_future();
  auto thread = core::spawn_thread(std::string("vnk-tray"), core::kDefaultThreadStack, [tray, ready] { run_tray(tray, *ready); });
  if (!thread) return std::unexpected(thread.error());
  thread->detach();
  // Blocks until the window and the icon have been tried. After a failed add g_tray is set all the
  // same, so another start_tray answers kTrayExists.
  return answer.get();
}

void stop_tray() {
  if (!g_tray || !g_tray->window) return;
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(g_tray->window, kStopMessage, 0, 0, SMTO_ABORTIFHUNG, kStopWaitMs, &result);
}

}  // namespace vnk::shell

#endif  // _WIN32
