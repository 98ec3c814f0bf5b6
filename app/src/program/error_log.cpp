/*
 * Writes messages and faults to the log in the app-data folder and shows message boxes through a
 * provider that can be swapped at run time. install_panic_hook ties these together: a reported
 * fault is logged first and then, if it came from the thread named main, shown in a box, after
 * which the exit function ends the process. The provider and the exit function are process-wide,
 * each behind its own mutex, and are copied out before they are called.
 */
#include "program/error_log.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "program/build_info.hpp"
#include "vnk/core/error_log.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {
namespace {

std::mutex g_box_m;
MessageBoxProvider g_box;
std::atomic<bool> g_box_shown{false};
std::mutex g_exit_m;
// _Exit runs no static destructors or atexit handlers, which could hang or fault again after an
// error, so buffered output has to be flushed by hand first.
std::function<void(int)> g_exit = [](int code) {
  std::fflush(nullptr);
  std::_Exit(code);
};

}  // namespace

std::filesystem::path error_log_path(const platform::ProgramFolders& folders) {
  return folders.app_data / core::path_from_utf8(platform::kErrorLogFileName);
}

void log_error_line(const std::filesystem::path& error_log, std::string_view message) {
  core::append_error_log(error_log, kAppVersion, message, std::chrono::system_clock::now());
}

void log_error_line(const platform::ProgramFolders& folders, std::string_view message) {
  log_error_line(error_log_path(folders), message);
}

void set_message_box_provider(MessageBoxProvider provider) {
  std::lock_guard l(g_box_m);
  g_box = std::move(provider);
}

int show_message_box(std::string_view text, unsigned flags) {
  MessageBoxProvider box;
  {
    std::lock_guard l(g_box_m);
    // Called on a copy, outside the lock: a box can stay open for long and must not block other
    // threads or a provider that calls back in here.
    box = g_box;
  }
  flags |= shell::kMbSetForeground;
  if (box) return box(text, flags);
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(kProductName.size()), kProductName.data(),
               static_cast<int>(text.size()), text.data());
  // The low four bits of the flags select the buttons, so icon and foreground bits are masked off
  // before the comparison.
  return (flags & 0xF) == shell::kMbYesNo ? shell::kIdNo : shell::kIdOk;
}

std::string fault_log_line(std::string_view thread_name, std::string_view fault_text) {
  std::string line = "[";
  line += thread_name;
  line += "] ";
  // Each break character becomes one blank, so "a\r\nb" gives "a", two blanks and "b", and one
  // fault stays one log line.
  for (char c : fault_text) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line;
}

std::string fault_box_text(std::string_view fault_text, const std::filesystem::path& error_log) {
  std::string text = "Vantora gặp lỗi và phải đóng.\n\nHãy chụp hộp thoại này gửi cho Vantora:\n";
  text += fault_text;
  text += "\n\nNhật ký lỗi: ";
  text += core::path_text(error_log);
  return text;
}

void set_fault_exit(std::function<void(int)> exit_fn) {
  std::lock_guard l(g_exit_m);
  g_exit = std::move(exit_fn);
}

void install_panic_hook(const platform::ProgramFolders& folders) {
  core::set_fault_hook([error_log = error_log_path(folders)](const core::FaultReport& report) {
    log_error_line(error_log, fault_log_line(report.thread_name, report.text));
    // The exchange lets one fault through; a further one on the main thread, such as one raised
    // while the box is open, is only logged.
    if (report.thread_name == "main" && !g_box_shown.exchange(true)) {
      show_message_box(fault_box_text(report.text, error_log), shell::kMbIconError);
      std::function<void(int)> exit_fn;
      {
        std::lock_guard l(g_exit_m);
        exit_fn = g_exit;
      }
      exit_fn(101);
    }
  });
  // An exception that escapes a thread not started by spawn_thread ends here.
  std::set_terminate([] {
    // For a main-thread fault the hook may already end the process inside this call; the lines
    // below end it for other threads.
    core::report_fault(std::current_exception());
    std::fflush(nullptr);
    std::_Exit(101);
  });
}

}  // namespace vnk::app
