// The shell of an application that opens no window (the update self-tests): events reach only
// the backend's own listeners, window and dialog requests fail or answer nothing.
#pragma once

#include <map>
#include <mutex>

#include "vnk/shell/shell.hpp"

namespace vnk::app {

// Implements the shell interface without any window, so backend code that needs a shell can run
// unattended. Broadcast events are kept working through a locked table of listeners, while
// requests to create, show, move or close a window share one error text. Queries and pickers
// answer false or empty, and a message box answers No or OK at once.
class HeadlessShell final : public shell::Shell {
 public:
  std::expected<void, std::string> emit(std::string_view event, std::string_view payload) override;
  // Reports success although nothing is delivered, since no window exists to receive a targeted
  // event; callers see no failure here, unlike with the window requests.
  std::expected<void, std::string> emit_to(std::string_view, std::string_view, std::string_view) override { return {}; }
  std::uint64_t listen(std::string event, shell::EventListener listener) override;
  void unlisten(std::uint64_t id) override;

  bool window_exists(std::string_view) override { return false; }
  std::vector<std::string> window_labels() override { return {}; }
  std::expected<void, std::string> create_window(const shell::WindowSpec&) override { return no_window(); }
  std::expected<void, std::string> show_window(std::string_view) override { return no_window(); }
  std::expected<void, std::string> hide_window(std::string_view) override { return no_window(); }
  std::expected<void, std::string> unminimize_window(std::string_view) override { return no_window(); }
  std::expected<void, std::string> focus_window(std::string_view) override { return no_window(); }
  std::expected<void, std::string> close_window(std::string_view) override { return no_window(); }
  std::expected<void, std::string> destroy_window(std::string_view) override { return no_window(); }
  std::expected<shell::WindowGeometry, std::string> window_geometry(std::string_view) override {
    return std::unexpected(std::string(kNoWindow));
  }
  std::expected<void, std::string> set_window_size(std::string_view, int, int) override { return no_window(); }
  std::expected<void, std::string> center_window(std::string_view) override { return no_window(); }
  std::optional<shell::Monitor> window_monitor(std::string_view) override { return std::nullopt; }
  bool window_visible(std::string_view) override { return false; }

  // False means the function was not queued and will not run, so a caller must not wait for its
  // effect. on_main_thread is false on every thread as well, the real main thread included.
  bool post_to_main(std::function<void()>) override { return false; }
  bool on_main_thread() const override { return false; }
  // Exit and restart requests do nothing, so the process ends only when the code that runs it
  // returns or exits by itself.
  void request_exit(int) override {}
  void restart() override {}

  std::optional<std::string> pick_file(std::string_view, const std::vector<shell::FileFilter>&) override { return std::nullopt; }
  std::optional<std::string> pick_folder(std::string_view) override { return std::nullopt; }
  int message_box(std::string_view, unsigned flags) override;
  std::expected<void, std::string> create_tray(shell::TraySpec) override { return no_window(); }
  // An empty version counts as success, not as an error.
  std::expected<std::string, std::string> web_engine_version() override { return std::string(); }

 private:
  static constexpr std::string_view kNoWindow = "this application has no window";
  static std::expected<void, std::string> no_window() { return std::unexpected(std::string(kNoWindow)); }

  // Guards listeners_ and next_, because events may be emitted and listeners changed from
  // different threads.
  std::mutex m_;
  std::map<std::uint64_t, std::pair<std::string, shell::EventListener>> listeners_;
  std::uint64_t next_ = 0;
};

}  // namespace vnk::app
