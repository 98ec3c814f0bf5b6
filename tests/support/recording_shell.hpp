// A shell for tests: records events, windows and exits; runs "main thread" work inline.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vnk/shell/shell.hpp"

namespace vnk::fixtures {

// Stands in for a real shell by keeping windows, events and dialogs as plain data that a test
// fills in beforehand and inspects afterwards. Most window calls go through act, which writes a
// line to `log` and updates the window's entry. One mutex, which is not recursive, guards the
// recorded state, so code already holding it must not call a method that locks again. Recording an
// event, creating a window or asking for an exit or restart also wakes wait_for.
class RecordingShell : public shell::Shell {
 public:
  struct Event {
    std::string window;  // empty: every window
    std::string name;
    std::string payload;
  };

  // Records the event, then calls the matching listeners on the caller's thread. They are copied
  // under the lock and called after it is released, so a listener may itself call emit, listen or
  // other shell methods without deadlocking. Its nested events land after this one in `events`.
  std::expected<void, std::string> emit(std::string_view event, std::string_view payload) override {
    std::vector<shell::EventListener> hits;
    {
      std::lock_guard l(m_);
      events.push_back({"", std::string(event), std::string(payload)});
      for (auto& [id, e] : listeners_)
        if (e.first == event) hits.push_back(e.second);
    }
    for (auto& h : hits) h(std::string(payload));
    // Comes after the listeners, so a waiting test checks its condition again once they have run.
    cv_.notify_all();
    return {};
  }
  // Only records the event with its target window; listeners registered through listen are not
  // called.
  std::expected<void, std::string> emit_to(std::string_view w, std::string_view event, std::string_view payload) override {
    std::lock_guard l(m_);
    events.push_back({std::string(w), std::string(event), std::string(payload)});
    cv_.notify_all();
    return {};
  }
  // Ids start at 1 and are not reused. The map is ordered by id, so emit calls listeners in the
  // order they were registered.
  std::uint64_t listen(std::string event, shell::EventListener listener) override {
    std::lock_guard l(m_);
    listeners_[++next_] = {std::move(event), std::move(listener)};
    return next_;
  }
  // An emit on another thread that has already copied the listener may still call it after this
  // returns.
  void unlisten(std::uint64_t id) override {
    std::lock_guard l(m_);
    listeners_.erase(id);
  }

  bool window_exists(std::string_view label) override {
    std::lock_guard l(m_);
    return windows.count(std::string(label)) > 0;
  }
  std::vector<std::string> window_labels() override {
    std::lock_guard l(m_);
    std::vector<std::string> out;
    for (auto& [k, v] : windows) out.push_back(k);
    return out;
  }
  // A label already in use fails without a log line, while a refused one is logged first, so a
  // test can see the attempt. Nothing is stored for a refused window.
  std::expected<void, std::string> create_window(const shell::WindowSpec& spec) override {
    std::lock_guard l(m_);
    if (windows.count(spec.label)) return std::unexpected(std::string("label taken"));
    log.push_back("create " + spec.label);
    if (refuse_windows.count(spec.label)) return std::unexpected(std::string("refused"));
    windows[spec.label] = {spec.visible, spec.width, spec.height};
    specs[spec.label] = spec;
    // Incremented before use, so the first handle is 1001.
    if (native_windows) native[spec.label] = ++last_native;
    cv_.notify_all();
    return {};
  }
  std::expected<void, std::string> show_window(std::string_view label) override { return act("show", label); }
  std::expected<void, std::string> hide_window(std::string_view label) override { return act("hide", label); }
  std::expected<void, std::string> unminimize_window(std::string_view label) override { return act("unminimize", label); }
  std::expected<void, std::string> focus_window(std::string_view label) override { return act("focus", label); }
  // Leaves a log line but keeps the window; only a destroy removes its entry.
  std::expected<void, std::string> close_window(std::string_view label) override { return act("close", label); }
  std::expected<void, std::string> destroy_window(std::string_view label) override { return act("destroy", label); }
  std::expected<shell::WindowGeometry, std::string> window_geometry(std::string_view label) override {
    std::lock_guard l(m_);
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return std::unexpected(std::string("no window"));
    // The position is reported as 0,0 and the size is the one given at creation, since the size
    // and position calls are only logged.
    return shell::WindowGeometry{0, 0, it->second.width, it->second.height};
  }
  // Does not go through act: it succeeds even for a label that has no window.
  std::expected<void, std::string> set_window_size(std::string_view label, int w, int h) override {
    std::lock_guard l(m_);
    log.push_back("size " + std::string(label) + " " + std::to_string(w) + "x" + std::to_string(h));
    return {};
  }
  std::expected<void, std::string> center_window(std::string_view label) override { return act("center", label); }
  std::optional<shell::Monitor> window_monitor(std::string_view) override { return monitor; }
  bool window_visible(std::string_view label) override {
    std::lock_guard l(m_);
    auto it = windows.find(std::string(label));
    return it != windows.end() && it->second.visible;
  }

  std::optional<std::uint64_t> native_window(std::string_view label) override {
    std::lock_guard l(m_);
    auto it = native.find(std::string(label));
    // Destroying a window leaves its entry in `native`, so the window itself must be checked too;
    // otherwise a destroyed label would still report a handle.
    if (it == native.end() || !windows.count(it->first)) return std::nullopt;
    return it->second;
  }
  std::expected<double, std::string> window_scale_factor(std::string_view label) override {
    if (!window_exists(label)) return std::unexpected(std::string("no window"));
    return scale;
  }
  std::expected<std::vector<shell::Monitor>, std::string> monitors() override {
    // No list at all is an error, whereas an empty list is a successful answer.
    if (!monitor_list) return std::unexpected(std::string("no monitors"));
    return *monitor_list;
  }
  std::expected<void, std::string> set_ignore_cursor_events(std::string_view label, bool ignore) override {
    return act(ignore ? "click-through" : "clickable", label);
  }
  std::expected<void, std::string> set_window_position(std::string_view label, int x, int y) override {
    return act("position", label, std::to_string(x) + "," + std::to_string(y));
  }
  std::expected<void, std::string> set_window_physical_size(std::string_view label, int w, int h) override {
    return act("psize", label, std::to_string(w) + "x" + std::to_string(h));
  }
  std::expected<void, std::string> place_topmost(std::string_view label, const shell::WindowGeometry& g) override {
    // native_window takes and releases the lock before act takes it again. A window without a
    // handle fails here and leaves no log line.
    if (!native_window(label)) return std::unexpected(std::string("no native window"));
    return act("topmost", label,
               std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x" + std::to_string(g.height));
  }
  std::expected<void, std::string> show_inactive(std::string_view label) override {
    if (!native_window(label)) return std::unexpected(std::string("no native window"));
    return act("show-inactive", label);
  }
  std::expected<void, std::string> activate_window(std::string_view label) override {
    if (!native_window(label)) return std::unexpected(std::string("no native window"));
    return act("activate", label);
  }
  std::expected<void, std::string> make_tool_window(std::string_view label) override {
    if (!native_window(label)) return std::unexpected(std::string("no native window"));
    return act("tool", label);
  }

  // Runs `fn` before returning, on the calling thread and without the lock, so it may use the
  // shell freely.
  bool post_to_main(std::function<void()> fn) override {
    fn();
    return true;
  }
  bool on_main_thread() const override { return true; }
  void request_exit(int code) override {
    std::lock_guard l(m_);
    exit_codes.push_back(code);
    cv_.notify_all();
  }
  void restart() override {
    std::lock_guard l(m_);
    ++restarts;
    cv_.notify_all();
  }

  std::optional<std::string> pick_file(std::string_view title, const std::vector<shell::FileFilter>& filters) override {
    std::lock_guard l(m_);
    dialogs.push_back({"file", std::string(title), filters});
    return next_dialog_answer();
  }
  std::optional<std::string> pick_folder(std::string_view title) override {
    std::lock_guard l(m_);
    dialogs.push_back({"folder", std::string(title), {}});
    return next_dialog_answer();
  }
  int message_box(std::string_view text, unsigned) override {
    std::lock_guard l(m_);
    boxes.emplace_back(text);
    return box_answer;
  }
  std::expected<void, std::string> create_tray(shell::TraySpec spec) override {
    std::lock_guard l(m_);
    // With an error set, `tray` keeps its earlier value.
    if (tray_error) return std::unexpected(*tray_error);
    tray = std::move(spec);
    return {};
  }
  std::expected<std::string, std::string> web_engine_version() override { return std::string("test"); }

  // Waits until `pred` holds (checked under the shell's lock) or ten seconds pass.
  template <typename P>
  bool wait_for(P pred) {
    std::unique_lock l(m_);
    // `pred` is checked before the first wait, so a condition that already holds returns at once.
    // It runs with the lock held: it should read the public fields directly, because calling a
    // locking method such as window_exists would deadlock. The result is false if it still does
    // not hold at the timeout.
    return cv_.wait_for(l, std::chrono::seconds(10), [&] { return pred(); });
  }

  struct Window {
    bool visible = true;
    int width = 0, height = 0;
  };
  std::map<std::string, Window> windows;
  std::vector<Event> events;
  // One line per call, as action, label and optional detail: set_window_position("main", 10, 20)
  // adds "position main 10,20".
  std::vector<std::string> log;
  std::vector<int> exit_codes;
  int restarts = 0;
  std::vector<std::string> boxes;
  // Answers for file and folder dialogs alike, used from the front in the order the dialogs open.
  std::vector<std::optional<std::string>> dialog_answers;
  // Every dialog opened: "file" or "folder", its title and its filters.
  struct Dialog {
    std::string kind;
    std::string title;
    std::vector<shell::FileFilter> filters;
  };
  std::vector<Dialog> dialogs;
  std::optional<shell::TraySpec> tray;
  // While set, create_tray fails with this text.
  std::optional<std::string> tray_error;
  std::optional<shell::Monitor> monitor = shell::Monitor{0, 0, 1920, 1080, 1.0};
  // Overlay windows: specs as created, native handles (from 1001 on) while `native_windows`,
  // the labels whose creation fails, the scale of every window and the monitor list.
  std::map<std::string, shell::WindowSpec> specs;
  bool native_windows = false;
  std::map<std::string, std::uint64_t> native;
  std::uint64_t last_native = 1000;
  std::set<std::string> refuse_windows;
  std::set<std::string> slow_destroy;  // destroy requests only logged; the test removes the window
  double scale = 1.0;
  std::optional<std::vector<shell::Monitor>> monitor_list = std::vector<shell::Monitor>{{0, 0, 1920, 1080, 1.0}};
  int box_answer = shell::kIdOk;

 private:
  // Logs before checking the window, so calls on a missing label are recorded even though they
  // fail. Only "show", "show-inactive", "hide" and "destroy" change state; other actions leave
  // just the line.
  std::expected<void, std::string> act(const char* what, std::string_view label, const std::string& detail = {}) {
    std::lock_guard l(m_);
    auto it = windows.find(std::string(label));
    log.push_back(std::string(what) + " " + std::string(label) + (detail.empty() ? "" : " " + detail));
    if (it == windows.end()) return std::unexpected(std::string("no window"));
    if (std::string_view(what) == "hide") it->second.visible = false;
    if (std::string_view(what) == "show" || std::string_view(what) == "show-inactive") it->second.visible = true;
    // The erase invalidates `it`, so it has to remain the last use of the iterator.
    if (std::string_view(what) == "destroy" && !slow_destroy.count(it->first)) windows.erase(it);
    return {};
  }
  // Takes no lock itself; the caller must hold it. An empty queue gives the same result as a
  // queued nullopt, so a test that prepares nothing gets no path.
  std::optional<std::string> next_dialog_answer() {
    if (dialog_answers.empty()) return std::nullopt;
    auto a = dialog_answers.front();
    dialog_answers.erase(dialog_answers.begin());
    return a;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::uint64_t, std::pair<std::string, shell::EventListener>> listeners_;
  std::uint64_t next_ = 0;
};

}  // namespace vnk::fixtures
