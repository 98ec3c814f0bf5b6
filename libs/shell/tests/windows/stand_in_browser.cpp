// A stand-in for the browser, for tests under Wine, where Edge does not run. It behaves as a
// browser does with a profile folder: the first start on a profile keeps running and opens a
// window for each `--app` address it is given; a later start on the same profile hands its
// arguments to the running one and ends. Each window is titled by its address (without the
// fragment), opened at --window-position and --window-size when given, and shown active; the
// program ends when its last window is closed. Every start appends one line to
// <profile>\stand-in.log: its process id and its arguments, separated by tabs.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "vnk/core/text.hpp"

namespace {

constexpr wchar_t kAgentClass[] = L"VantoraStandInBrowser";
constexpr wchar_t kWindowClass[] = L"VantoraStandInWindow";

struct Request {
  std::wstring profile;
  std::optional<std::wstring> app;
  std::optional<POINT> position;
  std::optional<SIZE> size;
};

bool starts(const std::wstring& arg, const wchar_t* prefix, std::wstring& rest) {
  const std::wstring p(prefix);
  if (arg.compare(0, p.size(), p) != 0) return false;
  rest = arg.substr(p.size());
  return true;
}

std::optional<std::pair<int, int>> two_numbers(const std::wstring& text) {
  int a = 0, b = 0;
  if (std::swscanf(text.c_str(), L"%d,%d", &a, &b) != 2) return std::nullopt;
  return std::pair{a, b};
}

Request parse(const std::vector<std::wstring>& args) {
  Request r;
  std::wstring v;
  for (const std::wstring& arg : args) {
    if (starts(arg, L"--user-data-dir=", v)) {
      r.profile = v;
    } else if (starts(arg, L"--app=", v)) {
      r.app = v;
    } else if (starts(arg, L"--window-position=", v)) {
      if (auto n = two_numbers(v)) r.position = POINT{n->first, n->second};
    } else if (starts(arg, L"--window-size=", v)) {
      if (auto n = two_numbers(v)) r.size = SIZE{n->first, n->second};
    }
  }
  return r;
}

std::vector<std::wstring> split_command_line(const wchar_t* line) {
  std::vector<std::wstring> out;
  int count = 0;
  if (wchar_t** argv = ::CommandLineToArgvW(line, &count)) {
    for (int i = 1; i < count; ++i) out.emplace_back(argv[i]);
    ::LocalFree(argv);
  }
  return out;
}

// One line per start, appended whole, so that starts side by side do not mix their lines.
void log_start(const Request& r, const std::vector<std::wstring>& args) {
  std::string line = std::to_string(::GetCurrentProcessId());
  for (const std::wstring& arg : args) line += '\t' + vnk::core::wide_to_utf8(arg);
  line += '\n';
  const std::wstring file = r.profile + L"\\stand-in.log";
  HANDLE h = ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(h, line.data(), DWORD(line.size()), &written, nullptr);
  ::CloseHandle(h);
}

int g_open_windows = 0;

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY && --g_open_windows == 0) ::PostQuitMessage(0);
  return ::DefWindowProcW(w, msg, wp, lp);
}

void open_window(const Request& r) {
  if (!r.app) return;
  std::wstring title = r.app->substr(0, r.app->find(L'#'));
  const int x = r.position ? r.position->x : CW_USEDEFAULT, y = r.position ? r.position->y : CW_USEDEFAULT;
  const int w = r.size ? r.size->cx : 800, h = r.size ? r.size->cy : 600;
  HWND window = ::CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  if (!window) return;
  ++g_open_windows;
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::SetForegroundWindow(window);
}

// The running browser's agent: later starts hand it their command line.
LRESULT CALLBACK agent_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    std::wstring line(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
    open_window(parse(split_command_line(line.c_str())));
    return TRUE;
  }
  return ::DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int wmain(int, wchar_t**) {
  const wchar_t* line = ::GetCommandLineW();
  const std::vector<std::wstring> args = split_command_line(line);
  const Request request = parse(args);
  if (request.profile.empty()) {
    std::fprintf(stderr, "stand-in browser: no --user-data-dir\n");
    return 2;
  }
  ::CreateDirectoryW(request.profile.c_str(), nullptr);
  log_start(request, args);

  if (HWND running = ::FindWindowExW(HWND_MESSAGE, nullptr, kAgentClass, request.profile.c_str())) {
    COPYDATASTRUCT data{0, DWORD((std::wcslen(line) + 1) * sizeof(wchar_t)), const_cast<wchar_t*>(line)};
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000, &answer);
    return 0;
  }

  WNDCLASSW agent{};
  agent.lpfnWndProc = agent_proc;
  agent.hInstance = ::GetModuleHandleW(nullptr);
  agent.lpszClassName = kAgentClass;
  WNDCLASSW window{};
  window.lpfnWndProc = window_proc;
  window.hInstance = agent.hInstance;
  window.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window.lpszClassName = kWindowClass;
  if (!::RegisterClassW(&agent) || !::RegisterClassW(&window)) return 3;
  if (!::CreateWindowExW(0, kAgentClass, request.profile.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         agent.hInstance, nullptr))
    return 3;
  open_window(request);
  if (g_open_windows == 0) return 0;
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
