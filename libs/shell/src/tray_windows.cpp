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
constexpr UINT kIconId = 1;
constexpr UINT kFirstCommand = 100;
constexpr wchar_t kClassName[] = L"VantoraTrayWindow";

struct Tray {
  TraySpec spec;
  Shell* shell = nullptr;
  std::string icon_png;
  HWND window = nullptr;
  HICON icon = nullptr;
  UINT taskbar_created = 0;
};

Tray* g_tray = nullptr;  // one per process, lives until the process ends

std::string last_error_text() { return core::windows_error_text(::GetLastError()); }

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

bool add_icon(const Tray& tray) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray.window;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = tray.icon;
  std::wstring tip = core::utf8_to_wide(tray.spec.tooltip);
  tip.resize(std::min<std::size_t>(tip.size(), std::size(data.szTip) - 1));
  std::copy(tip.begin(), tip.end(), data.szTip);
  if (!::Shell_NotifyIconW(NIM_ADD, &data)) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  ::Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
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
  // Explorer started again: the notification area is new and empty.
  if (tray && tray->taskbar_created != 0 && message == tray->taskbar_created) {
    add_icon(*tray);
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
  g_tray = tray;
  if (!add_icon(*tray)) {
    ready.set_value(std::unexpected(last_error_text()));
    return;
  }
  ready.set_value({});
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace

std::expected<void, std::string> start_tray(TraySpec spec, Shell& shell, std::string_view icon_png) {
  if (g_tray) return std::unexpected(std::string(texts::kTrayExists));
  auto* tray = new Tray{std::move(spec), &shell, std::string(icon_png)};
  auto ready = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto answer = ready->get_future();
  auto thread = core::spawn_thread(std::string("vnk-tray"), core::kDefaultThreadStack, [tray, ready] { run_tray(tray, *ready); });
  if (!thread) return std::unexpected(thread.error());
  thread->detach();
  return answer.get();
}

}  // namespace vnk::shell

#endif  // _WIN32
