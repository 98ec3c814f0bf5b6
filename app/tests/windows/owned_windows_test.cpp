// The program's windows under Wine, with the stand-in browser as its Edge (named by the App
// Paths entry of this test): the main window is found through the browser's process and
// fitted to its monitor; a second start brings it to the front and opens nothing; the overlay
// windows open on top where they belong, hide and show; closing the main window ends the
// program with code 0, and during an import it cancels the import and the program ends once
// the import has stopped.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/rar_fixtures.hpp"
#include "vnk/core/files.hpp"

namespace fs = std::filesystem;

namespace {

// A path of this machine's file system as Wine's Z: drive names it.
fs::path wine_path(std::string_view unix_path) {
  std::string text = "Z:" + std::string(unix_path);
  std::replace(text.begin(), text.end(), '/', '\\');
  return vnk::core::path_from_utf8(text);
}

std::string text_of(const fs::path& p) { return vnk::core::path_text(p); }

// Waits for the condition, looking every 50 ms, for at most `limit`.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

constexpr wchar_t kEdgeAppPath[] = LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe)";
constexpr wchar_t kWebViewClient[] =
    LR"(SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";

// The program started with LOCALAPPDATA in a folder of the test's own, its output in a file.
class Program {
 public:
  Program(const fs::path& local, const fs::path& output, const std::vector<std::wstring>& args) : output_(output) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    out_ = ::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring line = L"\"" + wine_path(VNK_VANTORA_EXE).wstring() + L"\"";
    for (const std::wstring& a : args) line += L" " + a;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out_;
    startup.hStdError = out_;
    std::wstring env = environment(local);
    ok_ = ::CreateProcessW(wine_path(VNK_VANTORA_EXE).c_str(), line.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &startup, &info_);
  }
  ~Program() {
    if (ok_ && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 9);
    if (ok_) {
      ::CloseHandle(info_.hProcess);
      ::CloseHandle(info_.hThread);
    }
    if (out_ != INVALID_HANDLE_VALUE) ::CloseHandle(out_);
  }
  bool started() const { return ok_; }

  // Its exit code, once it has ended within the limit.
  std::optional<DWORD> exit_code(std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!ok_ || ::WaitForSingleObject(info_.hProcess, DWORD(limit.count() * 1000)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

  // The start address it prints.
  std::optional<std::string> address() {
    std::optional<std::string> found;
    eventually([&] {
      std::ifstream in(output_);
      for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.starts_with("http://127.0.0.1:")) found = l;
      }
      return found.has_value() || ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0;
    });
    return found;
  }
  std::string output() const {
    std::ifstream in(output_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  // This process's environment with LOCALAPPDATA replaced and no host chosen.
  static std::wstring environment(const fs::path& local) {
    std::wstring out;
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* v = block; *v; v += std::wcslen(v) + 1) {
      std::wstring entry(v);
      if (_wcsnicmp(v, L"LOCALAPPDATA=", 13) == 0 || _wcsnicmp(v, L"VNK_SHELL=", 10) == 0) continue;
      out += entry;
      out.push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(block);
    out += L"LOCALAPPDATA=" + local.wstring();
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
  }

  fs::path output_;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION info_{};
  bool ok_ = false;
};

// One start of the stand-in browser: its process id and its arguments.
struct BrowserStart {
  DWORD pid = 0;
  std::vector<std::string> args;
  std::optional<std::string> arg(std::string_view prefix) const {
    for (const std::string& a : args)
      if (a.starts_with(prefix)) return a.substr(prefix.size());
    return std::nullopt;
  }
};

std::vector<BrowserStart> browser_starts(const fs::path& profile) {
  std::vector<BrowserStart> out;
  std::ifstream in(profile / "stand-in.log");
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
    if (fields.empty()) continue;
    out.push_back({DWORD(std::stoul(fields[0])), {fields.begin() + 1, fields.end()}});
  }
  return out;
}

// The unowned top-level window of the process whose title ends in "window=<label>".
HWND window_of(DWORD pid, const std::string& label) {
  struct Search {
    DWORD pid;
    std::wstring suffix;
    HWND found = nullptr;
  } search{pid, L"window=" + std::wstring(label.begin(), label.end())};
  ::EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || ::GetWindow(w, GW_OWNER)) return TRUE;
        wchar_t title[512] = {};
        ::GetWindowTextW(w, title, 512);
        std::wstring t(title);
        if (t.size() >= s->suffix.size() && t.compare(t.size() - s->suffix.size(), s->suffix.size(), s->suffix) == 0) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool process_ended(DWORD pid) {
  HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  const bool ended = ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  ::CloseHandle(h);
  return ended;
}

RECT rect_of(HWND w) {
  RECT r{};
  ::GetWindowRect(w, &r);
  return r;
}
bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
LONG_PTR ex_style(HWND w) { return ::GetWindowLongPtrW(w, GWL_EXSTYLE); }

void press(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(::SendInput(2, in, sizeof(INPUT)), 2u);
}

// The primary monitor's full area.
RECT screen() { return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

class OwnedWindows : public ::testing::Test {
 protected:
  // The stand-in is this machine's Edge, and the web view runtime counts as installed.
  static void SetUpTestSuite() {
    const std::wstring edge = wine_path(VNK_STAND_IN_EXE).wstring();
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kEdgeAppPath, nullptr, REG_SZ, edge.c_str(),
                      DWORD((edge.size() + 1) * sizeof(wchar_t)));
    const std::wstring version = L"120.0.0.0";
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kWebViewClient, L"pv", REG_SZ, version.c_str(),
                      DWORD((version.size() + 1) * sizeof(wchar_t)));
  }
  static void TearDownTestSuite() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kEdgeAppPath);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kEdgeAppPath);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kWebViewClient);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kWebViewClient);
  }

  void SetUp() override {
    // Windows need the system's display; without one (Wine with no X server) there are none.
    HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (!probe) GTEST_SKIP() << "no window can be made here: " << ::GetLastError();
    ::DestroyWindow(probe);
    ASSERT_TRUE(fs::create_directories(local_));
  }

  // Starts the program and waits for its main window.
  void start(std::vector<std::wstring> args = {}) {
    program_.emplace(local_, scratch_ / "out.txt", args);
    ASSERT_TRUE(program_->started());
    const auto address = program_->address();
    ASSERT_TRUE(address) << program_->output();
    const std::size_t colon = address->find(':', 7);
    port_ = std::stoi(address->substr(colon + 1));
    token_ = address->substr(address->find("#token=") + 7);
    ASSERT_TRUE(eventually([&] { return !browser_starts(profile()).empty(); })) << program_->output();
    browser_ = browser_starts(profile()).front().pid;
    ASSERT_TRUE(eventually([&] { return (main_ = window_of(browser_, "main")) != nullptr; }));
  }

  fs::path profile() const { return local_ / VNK_TEST_APP_IDENTIFIER / "trinh_duyet"; }
  std::string page(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path) + "#token=" + token_;
  }
  std::vector<BrowserStart> starts_for(std::string_view label) const {
    std::vector<BrowserStart> out;
    for (const BrowserStart& s : browser_starts(profile()))
      if (auto app = s.arg("--app="); app && app->find("window=" + std::string(label) + "#") != std::string::npos)
        out.push_back(s);
    return out;
  }

  // The main window closed by its user; the program ends with `code`, the browser with it.
  void close_main_and_expect_exit() {
    ASSERT_TRUE(::PostMessageW(main_, WM_CLOSE, 0, 0));
    EXPECT_EQ(program_->exit_code(), 0u) << program_->output();
    EXPECT_TRUE(eventually([&] { return process_ended(browser_); }));
  }

  vnk::test::ScratchDir scratch_;
  fs::path local_ = scratch_ / "local";
  std::optional<Program> program_;
  int port_ = 0;
  std::string token_;
  DWORD browser_ = 0;
  HWND main_ = nullptr;
};

TEST_F(OwnedWindows, MainWindowIsFoundFittedAndBroughtBackByASecondStart) {
  start();
  const std::vector<BrowserStart> starts = browser_starts(profile());
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].arg("--user-data-dir="), text_of(profile()));
  EXPECT_EQ(starts[0].arg("--app="), page("index.html?window=main"));
  EXPECT_FALSE(starts[0].arg("--window-position="));

  // 1180 × 760 fitted into 92 % of the monitor (less 32 for the height), and centred.
  const RECT m = screen();
  const int want_w = std::min<int>(1180, int(std::floor(m.right * 0.92)));
  const int want_h = std::min<int>(760, int(std::floor(m.bottom * 0.92 - 32)));
  EXPECT_TRUE(eventually([&] {
    RECT c{};
    ::GetClientRect(main_, &c);
    const RECT r = rect_of(main_);
    return c.right == want_w && c.bottom == want_h && std::abs(r.left - (m.right - (r.right - r.left)) / 2) <= 1 &&
           std::abs(r.top - (m.bottom - (r.bottom - r.top)) / 2) <= 1;
  })) << "client " << want_w << "x" << want_h;

  // A second start: the running program's window comes back to the front, nothing opens.
  ::ShowWindow(main_, SW_MINIMIZE);
  ASSERT_TRUE(eventually([&] { return ::IsIconic(main_) != 0; }));
  {
    Program second(local_, scratch_ / "second.txt", {});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.exit_code(), 0u) << second.output();
  }
  EXPECT_TRUE(eventually([&] {
    return !::IsIconic(main_) && ::IsWindowVisible(main_) && ::GetForegroundWindow() == main_;
  }));
  EXPECT_EQ(browser_starts(profile()).size(), 1u);

  close_main_and_expect_exit();
}

TEST_F(OwnedWindows, OverlayWindowsOpenOnTopWhereTheyBelongAndHideAndShow) {
  start({L"--thu-lop-phu"});  // a career becomes live a few seconds after the start
  const RECT m = screen();
  const int margin = 24, w = std::min<int>(400, m.right - margin), h = std::min<int>(64, m.bottom - margin);
  const RECT hint_at{m.right - margin - w, margin, m.right - margin, margin + h};
  HWND hint = nullptr;
  ASSERT_TRUE(eventually([&] { return (hint = window_of(browser_, "overlay")) != nullptr; }));
  const LONG_PTR hint_styles = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED;
  EXPECT_TRUE(eventually([&] {
    return same(rect_of(hint), hint_at) && ::IsWindowVisible(hint) && (ex_style(hint) & hint_styles) == hint_styles;
  })) << "hint at " << rect_of(hint).left << "," << rect_of(hint).top << " styles " << std::hex << ex_style(hint);
  EXPECT_NE(::GetForegroundWindow(), hint);
  const auto hint_starts = starts_for("overlay");
  ASSERT_EQ(hint_starts.size(), 1u);
  EXPECT_EQ(hint_starts[0].arg("--app="), page("overlay.html?window=overlay"));
  EXPECT_EQ(hint_starts[0].arg("--window-position="),
            std::to_string(hint_at.left) + "," + std::to_string(hint_at.top));
  EXPECT_EQ(hint_starts[0].arg("--window-size="), std::to_string(w) + "," + std::to_string(h));

  // The overlay key opens the panel over the whole monitor, in front; the hint goes.
  press(VK_OEM_3);
  HWND panel = nullptr;
  ASSERT_TRUE(eventually([&] { return (panel = window_of(browser_, "overlay-app")) != nullptr; }));
  const auto panel_shown = [&] {
    return same(rect_of(panel), m) && ::IsWindowVisible(panel) && (ex_style(panel) & WS_EX_TOPMOST) &&
           ::GetForegroundWindow() == panel && !::IsWindowVisible(hint);
  };
  EXPECT_TRUE(eventually(panel_shown)) << "panel at " << rect_of(panel).left << "," << rect_of(panel).top << " "
                                       << rect_of(panel).right << "," << rect_of(panel).bottom;
  EXPECT_EQ(starts_for("overlay-app").at(0).arg("--app="),
            page("index.html?embed=ingame&tab=career&theme=dark&window=overlay-app"));

  // Pressed again it hides, and once more it shows again: the same window, not a new one.
  press(VK_OEM_3);
  EXPECT_TRUE(eventually([&] { return !::IsWindowVisible(panel); }));
  EXPECT_TRUE(::IsWindow(panel));
  press(VK_OEM_3);
  EXPECT_TRUE(eventually(panel_shown));
  EXPECT_EQ(starts_for("overlay-app").size(), 1u);
  EXPECT_EQ(window_of(browser_, "overlay-app"), panel);

  // The overlay windows close with the main window.
  close_main_and_expect_exit();
  EXPECT_FALSE(::IsWindow(hint));
  EXPECT_FALSE(::IsWindow(panel));
}

TEST_F(OwnedWindows, ClosingTheMainWindowDuringAnImportCancelsItAndTheProgramEndsAfterIt) {
  start();
  const fs::path packs = scratch_ / "packs";
  ASSERT_TRUE(fs::create_directories(packs));
  const httplib::Headers headers = {{"X-Vantora-Token", token_}};

  // The program's events, until the import's progress shows it has begun.
  std::atomic<bool> importing{false};
  std::thread events([&] {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(120, 0);
    std::string seen;
    client.Get("/events?window=main", headers, [&](const char* data, std::size_t n) {
      seen.append(data, n);
      if (seen.find("event: import-progress") == std::string::npos) return true;
      importing = true;
      return false;
    });
  });
  std::optional<httplib::Result> answer;
  std::thread import([&] {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(120, 0);
    const std::string body = R"({"path":")" + text_of(wine_path(VNK_SLOW_PACK)) + R"(","destParent":")" +
                             text_of(packs) + R"("})";
    std::string escaped;
    for (char c : body) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    answer.emplace(client.Post("/ipc/import_rar", headers, escaped, "application/json"));
  });

  const bool began = eventually([&] { return importing.load(); });
  if (began) ::PostMessageW(main_, WM_CLOSE, 0, 0);
  const std::optional<DWORD> code = program_->exit_code(std::chrono::seconds(120));
  events.join();
  import.join();
  ASSERT_TRUE(began) << program_->output();
  EXPECT_EQ(code, 0u) << program_->output();
  // When the answer made it out before the end, it is the cancel's.
  if (answer && *answer && (*answer)->status != -1) {
    EXPECT_EQ((*answer)->status, 400);
    EXPECT_NE((*answer)->body.find("Đã huỷ giải nén."), std::string::npos) << (*answer)->body;
  }
  // The import stopped before the end: nothing was added and its working folder is gone.
  EXPECT_FALSE(fs::exists(packs / "GoiThu"));
  EXPECT_FALSE(fs::exists(packs / ".vnk_dang_giai_nen" / "GoiThu"));
  EXPECT_TRUE(eventually([&] { return process_ended(browser_); }));
}

}  // namespace
