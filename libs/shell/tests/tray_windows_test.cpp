// The tray on Windows, with a notification area that refuses the first add (Explorer not up yet):
// a failure text that says what failed, the icon added when the notification area announces
// itself, and removed at the end. One tray per process: one test.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "../src/tray_windows.hpp"
#include "support/recording_shell.hpp"
#include "vnk/core/files.hpp"

namespace {

std::mutex g_m;
std::vector<DWORD> g_calls;
std::atomic<bool> g_refuse{true};
// Shell_NotifyIconW leaves the thread's last error as it was when it fails.
std::atomic<DWORD> g_error{ERROR_SUCCESS};

BOOL WINAPI fake_notify(DWORD message, PNOTIFYICONDATAW) {
  {
    std::lock_guard l(g_m);
    g_calls.push_back(message);
  }
  if (message == NIM_ADD && g_refuse) {
    ::SetLastError(g_error);
    return FALSE;
  }
  return TRUE;
}

std::vector<DWORD> calls() {
  std::lock_guard l(g_m);
  return g_calls;
}

HWND tray_window() {
  for (int i = 0; i < 100; ++i) {
    DWORD pid = 0;
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"VantoraTrayWindow", nullptr); w;
         w = ::FindWindowExW(nullptr, w, L"VantoraTrayWindow", nullptr)) {
      ::GetWindowThreadProcessId(w, &pid);
      if (pid == ::GetCurrentProcessId()) return w;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

TEST(WindowsTray, AFailedAddIsReportedAndTheIconComesWithTheNotificationArea) {
  vnk::fixtures::RecordingShell shell;
  auto started = vnk::shell::start_tray({.tooltip = "Vantora"}, shell, "", fake_notify);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().find("os error 0"), std::string::npos) << started.error();
  EXPECT_NE(started.error().find("Shell_NotifyIconW"), std::string::npos) << started.error();
  EXPECT_EQ(calls(), std::vector<DWORD>{NIM_ADD});

  // Explorer comes up later: its announcement reaches the tray's thread, which still runs.
  g_refuse = false;
  const HWND window = tray_window();
  ASSERT_NE(window, nullptr);
  DWORD_PTR result = 0;
  ASSERT_TRUE(::SendMessageTimeoutW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 5000,
                                    &result));
  EXPECT_EQ(calls(), (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_SETVERSION}));

  // At the end the icon goes, and a later announcement does not bring it back.
  vnk::shell::stop_tray();
  ASSERT_TRUE(::SendMessageTimeoutW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 5000,
                                    &result));
  EXPECT_EQ(calls(), (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_SETVERSION, NIM_DELETE}));
}

}  // namespace

#endif
