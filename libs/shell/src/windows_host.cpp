// The Windows host: the loopback host serves the interface, and each window's page opens as an
// application window of the program's own Edge instance (its own profile folder, so nothing
// joins the user's browser session). Those windows are found through the instance's processes
// and ruled with the system's window calls: sized, centred, shown, hidden, kept on top and
// closed as the program's own windows; a window its user closes goes through the close rules.
// Without Edge the page opens in the default browser and the windows are records only. The
// tray icon, message boxes and file and folder dialogs are the system's own.
// The `http` host switch (VNK_SHELL=http) gives the bare loopback host, which only prints its
// address.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "browser_instance.hpp"
#include "browser_registry_windows.hpp"
#include "browser_windows.hpp"
#include "dialogs_windows.hpp"
#include "texts.hpp"
#include "tray_windows.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/platform/desktop.hpp"
#include "vnk/platform/process_list.hpp"
#include "vnk/platform/timed_wait.hpp"
#include "vnk/shell/app_icon.hpp"
#include "vnk/shell/host.hpp"
#include "vnk/core/files.hpp"

namespace vnk::shell {
namespace {

using platform::Rect;
using platform::ShowMode;
using platform::WindowHandle;
using platform::WindowOrder;

// How long a window of the browser may take to come up.
constexpr auto kOpenWait = std::chrono::seconds(30);
// How often the instance's windows are looked at.
constexpr auto kWatchInterval = std::chrono::milliseconds(100);
// How long a restart waits for the browser to end once its windows are closed.
constexpr auto kBrowserEndWait = std::chrono::seconds(10);

// Opens the address in the default browser.
void open_in_default_browser(const std::string& address) {
  ::ShellExecuteW(nullptr, L"open", core::utf8_to_wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

Rect rect_of(const WindowGeometry& g) { return Rect{g.x, g.y, g.x + g.width, g.y + g.height}; }

std::expected<void, std::string> no_native_window() { return std::unexpected(std::string(texts::kNoNativeWindow)); }

class WindowsHost final : public Host {
 public:
  WindowsHost() {
    // Window places and sizes are in physical pixels on every monitor, as the browser's own.
    (void)::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    HttpHostOptions options;
    options.announce = [this](const std::string& address) { on_address(address); };
    inner_ = make_http_host(std::move(options));
  }

  std::expected<void, std::string> emit(std::string_view e, std::string_view p) override { return inner_->emit(e, p); }
  std::expected<void, std::string> emit_to(std::string_view w, std::string_view e, std::string_view p) override {
    return inner_->emit_to(w, e, p);
  }
  std::uint64_t listen(std::string e, EventListener l) override { return inner_->listen(std::move(e), std::move(l)); }
  void unlisten(std::uint64_t id) override { inner_->unlisten(id); }

  // ---- windows: the loopback host keeps the records, the browser's window follows them ----
  bool window_exists(std::string_view l) override { return inner_->window_exists(l); }
  std::vector<std::string> window_labels() override { return inner_->window_labels(); }

  std::expected<void, std::string> create_window(const WindowSpec& spec) override {
    if (!browser_) return inner_->create_window(spec);
    // One at a time: a label is taken once, and each new window of the browser is told apart
    // from the next.
    std::lock_guard creating(create_m_);
    if (inner_->window_exists(spec.label)) return std::unexpected(texts::window_exists(spec.label));
    {
      std::lock_guard l(m_);
      specs_[spec.label] = spec;
    }
    if (auto opened = open_window(spec); !opened) return opened;
    auto made = inner_->create_window(spec);
    if (!made) browser_->close(spec.label);
    return made;
  }

  std::expected<void, std::string> show_window(std::string_view l) override {
    auto r = inner_->show_window(l);
    if (!r) return r;
    if (!browser_) {
      // The default browser's window is not the program's to raise: the page opens again.
      if (l == kMainWindow) open_in_default_browser(address());
    } else if (auto w = native_or_reopen(l)) {
      desktop_.show_window(*w, ShowMode::Show);
    }
    return r;
  }
  std::expected<void, std::string> hide_window(std::string_view l) override {
    auto r = inner_->hide_window(l);
    if (auto w = native(l)) desktop_.show_window(*w, ShowMode::Hide);
    return r;
  }
  std::expected<void, std::string> unminimize_window(std::string_view l) override {
    auto r = inner_->unminimize_window(l);
    if (auto w = native(l); w && desktop_.window_minimized(*w)) desktop_.show_window(*w, ShowMode::Restore);
    return r;
  }
  std::expected<void, std::string> focus_window(std::string_view l) override {
    auto r = inner_->focus_window(l);
    if (auto w = native(l)) desktop_.activate(*w);
    return r;
  }
  // The browser's window closes once the record is destroyed (see run).
  std::expected<void, std::string> close_window(std::string_view l) override { return inner_->close_window(l); }
  std::expected<void, std::string> destroy_window(std::string_view l) override { return inner_->destroy_window(l); }

  std::expected<WindowGeometry, std::string> window_geometry(std::string_view l) override {
    if (auto w = native(l)) {
      if (auto c = desktop_.client_rect(*w)) return WindowGeometry{c->left, c->top, c->right - c->left, c->bottom - c->top};
      return std::unexpected(std::string(texts::kNoNativeWindow));
    }
    return inner_->window_geometry(l);
  }
  std::expected<void, std::string> set_window_size(std::string_view l, int width, int height) override {
    auto w = native(l);
    if (!w) return inner_->set_window_size(l, width, height);
    (void)inner_->set_window_size(l, width, height);
    const double s = scale_of(*w);
    if (!set_client_size(*w, static_cast<int>(std::lround(width * s)), static_cast<int>(std::lround(height * s))))
      return no_native_window();
    return {};
  }
  std::expected<void, std::string> center_window(std::string_view l) override {
    auto w = native(l);
    if (!w) return inner_->center_window(l);
    auto outer = desktop_.window_rect(*w);
    auto area = desktop_.monitor_of(*w);
    if (!outer || !area) return no_native_window();
    desktop_.place_window(*w, centred_in(*outer, *area), WindowOrder::Keep, false);
    return {};
  }
  std::optional<Monitor> window_monitor(std::string_view l) override {
    if (auto w = native(l)) return monitor_of(*w);
    return inner_->window_monitor(l);
  }
  bool window_visible(std::string_view l) override {
    if (auto w = native(l)) return desktop_.window_visible(*w);
    return inner_->window_visible(l);
  }

  std::optional<std::uint64_t> native_window(std::string_view l) override { return native(l); }
  std::expected<double, std::string> window_scale_factor(std::string_view l) override {
    if (auto w = native(l)) return scale_of(*w);
    return inner_->window_scale_factor(l);
  }
  std::expected<std::vector<Monitor>, std::string> monitors() override {
    std::vector<Monitor> out;
    for (const platform::MonitorInfo& m : desktop_.monitor_list()) out.push_back(monitor_from(m));
    if (out.empty()) return inner_->monitors();
    return out;
  }
  std::expected<void, std::string> set_ignore_cursor_events(std::string_view l, bool ignore) override {
    auto r = inner_->set_ignore_cursor_events(l, ignore);
    if (auto w = native(l))
      desktop_.change_window_styles(*w, ignore ? platform::kClickThroughStyle : 0u,
                                    ignore ? 0u : platform::kClickThroughStyle);
    return r;
  }
  std::expected<void, std::string> set_window_position(std::string_view l, int x, int y) override {
    auto r = inner_->set_window_position(l, x, y);
    if (auto w = native(l)) {
      if (auto outer = desktop_.window_rect(*w))
        desktop_.place_window(*w, Rect{x, y, x + (outer->right - outer->left), y + (outer->bottom - outer->top)},
                              WindowOrder::Keep, false);
    }
    return r;
  }
  std::expected<void, std::string> set_window_physical_size(std::string_view l, int width, int height) override {
    auto r = inner_->set_window_physical_size(l, width, height);
    if (auto w = native(l)) {
      if (auto outer = desktop_.window_rect(*w))
        desktop_.place_window(*w, Rect{outer->left, outer->top, outer->left + width, outer->top + height},
                              WindowOrder::Keep, false);
    }
    return r;
  }
  std::expected<void, std::string> place_topmost(std::string_view l, const WindowGeometry& g) override {
    auto w = native(l);
    if (!w) return Shell::place_topmost(l, g);
    (void)inner_->set_window_position(l, g.x, g.y);
    (void)inner_->set_window_physical_size(l, g.width, g.height);
    desktop_.place_window(*w, rect_of(g), WindowOrder::Topmost, false);
    return {};
  }
  std::expected<void, std::string> show_inactive(std::string_view l) override {
    auto w = native_or_reopen(l);
    if (!w) return Shell::show_inactive(l);
    (void)inner_->show_window(l);
    desktop_.show_window(*w, ShowMode::ShowInactive);
    return {};
  }
  std::expected<void, std::string> activate_window(std::string_view l) override {
    auto w = native_or_reopen(l);
    if (!w) return Shell::activate_window(l);
    (void)inner_->show_window(l);
    desktop_.show_window(*w, ShowMode::Show);
    desktop_.activate(*w);
    return {};
  }
  std::expected<void, std::string> make_tool_window(std::string_view l) override {
    auto w = native(l);
    if (!w) return Shell::make_tool_window(l);
    desktop_.change_window_styles(*w, platform::kToolWindowStyle | platform::kNoActivateStyle, 0);
    return {};
  }

  bool post_to_main(std::function<void()> fn) override { return inner_->post_to_main(std::move(fn)); }
  bool on_main_thread() const override { return inner_->on_main_thread(); }
  void request_exit(int code) override { inner_->request_exit(code); }
  // The windows go first, and the browser with them: the program's next instance starts the
  // browser anew and finds its windows among its own processes.
  void restart() override {
    stop_tray();
    if (browser_) {
      browser_->close_all();
      std::unique_lock l(m_);
      const auto until = std::chrono::steady_clock::now() + kBrowserEndWait;
      while (!browser_->ended() && std::chrono::steady_clock::now() < until)
        (void)platform::system_timed_waiter().wait_for(cv_, l, kWatchInterval);
    }
    inner_->restart();
  }

  std::optional<std::string> pick_file(std::string_view t, const std::vector<FileFilter>& f) override {
    return pick_file_windows(t, f);
  }
  std::optional<std::string> pick_folder(std::string_view t) override { return pick_folder_windows(t); }

  int message_box(std::string_view text, unsigned flags) override {
    std::wstring caption;
    {
      std::lock_guard l(m_);
      caption = core::utf8_to_wide(product_name_);
    }
    return ::MessageBoxW(nullptr, core::utf8_to_wide(text).c_str(), caption.c_str(), flags);
  }
  std::expected<void, std::string> create_tray(TraySpec spec) override {
    return start_tray(std::move(spec), *this, app_icon_png());
  }
  std::expected<std::string, std::string> web_engine_version() override {
    if (auto v = web_view_runtime_version(platform::system_registry())) return *v;
    return std::unexpected(core::windows_error_text(ERROR_FILE_NOT_FOUND));
  }

  int run(HostConfig config) override {
    {
      std::lock_guard l(m_);
      product_name_ = config.product_name;
      for (const WindowSpec& spec : config.windows) specs_[spec.label] = spec;
      configured_ = config.windows;
    }
    start_browser(config.data_dir);
    // A destroyed window's browser window closes with it, whoever destroyed it.
    config.on_window_event = [this, handler = std::move(config.on_window_event)](WindowEvent& event) {
      if (handler) handler(event);
      if (event.kind == WindowEventKind::Destroyed && browser_) browser_->close(event.label);
    };
    const int code = inner_->run(std::move(config));
    stop_tray();
    stop_watching();
    if (browser_) browser_->close_all();
    return code;
  }

  ~WindowsHost() override { stop_watching(); }

 private:
  static constexpr std::string_view kMainWindow = "main";

  // The instance when Edge and the profile folder are there; none leaves the page to the
  // default browser.
  void start_browser(const std::filesystem::path& data_dir) {
    if (data_dir.empty()) return;
    auto edge = edge_program(platform::system_registry());
    if (!edge) return;
    auto profile = browser_profile(data_dir);
    if (!profile) return;
    starter_ = std::make_unique<WindowsBrowserStarter>(*edge);
    browser_ = std::make_unique<BrowserInstance>(desktop_, platform::system_process_list(), *starter_, *profile);
    auto watcher = core::spawn_thread(std::string("browser-windows"), core::kDefaultThreadStack, [this] { watch(); });
    if (!watcher) core::panic(watcher.error());
    watcher_.emplace(std::move(*watcher));
  }

  void stop_watching() {
    {
      std::lock_guard l(m_);
      stopping_ = true;
    }
    cv_.notify_all();
    if (watcher_ && watcher_->joinable()) watcher_->join();
  }

  // Looks at the instance's windows until the host ends: a window that came is set up as its
  // spec says, one that went is closed for the program too (the close rules decide the rest).
  void watch() {
    std::unique_lock l(m_);
    while (!stopping_) {
      l.unlock();
      for (const BrowserChange& change : browser_->poll()) {
        if (change.kind == BrowserChange::Kind::Opened)
          settle(change.label);
        else
          (void)inner_->close_window(change.label);
      }
      l.lock();
      (void)platform::system_timed_waiter().wait_for(cv_, l, kWatchInterval);
    }
  }

  // The window as its spec describes it: its place, or its inner size and centre; kept on
  // top, out of the taskbar, hidden, or giving the foreground back, as the spec says.
  void settle(const std::string& label) {
    WindowSpec spec;
    WindowHandle before = 0;
    {
      std::lock_guard l(m_);
      if (auto it = specs_.find(label); it != specs_.end()) spec = it->second;
      if (auto it = foreground_before_.find(label); it != foreground_before_.end()) before = it->second;
    }
    if (auto w = browser_->window(label)) {
      if (spec.skip_taskbar) desktop_.change_window_styles(*w, platform::kToolWindowStyle, 0);
      const WindowOrder order = spec.always_on_top ? WindowOrder::Topmost : WindowOrder::Keep;
      if (spec.place) {
        desktop_.place_window(*w, rect_of(*spec.place), order, false);
      } else {
        const double s = scale_of(*w);
        (void)set_client_size(*w, static_cast<int>(std::lround(spec.width * s)),
                              static_cast<int>(std::lround(spec.height * s)));
        auto outer = desktop_.window_rect(*w);
        auto area = desktop_.monitor_of(*w);
        if (outer && area && (spec.center || order == WindowOrder::Topmost))
          desktop_.place_window(*w, spec.center ? centred_in(*outer, *area) : *outer, order, false);
      }
      if (!spec.focus && before && before != *w && desktop_.foreground() == *w) desktop_.activate(before);
      if (!spec.visible) desktop_.show_window(*w, ShowMode::Hide);
    }
    {
      std::lock_guard l(m_);
      settled_.insert(label);
    }
    cv_.notify_all();
  }

  // Starts the label's window and waits until it has come and is set up, or for kOpenWait;
  // a window later than that is set up when it comes.
  std::expected<void, std::string> open_window(const WindowSpec& spec) {
    {
      std::lock_guard l(m_);
      settled_.erase(spec.label);
      foreground_before_[spec.label] = desktop_.foreground();
    }
    if (auto r = browser_->open(spec.label, window_address(address(), spec.url, spec.label), spec.place); !r)
      return std::unexpected(texts::browser_not_started(r.error()));
    std::unique_lock l(m_);
    const auto until = std::chrono::steady_clock::now() + kOpenWait;
    while (!settled_.count(spec.label) && !stopping_) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) break;
      (void)platform::system_timed_waiter().wait_for(cv_, l, until - now);
    }
    return {};
  }

  // The start address: the configured windows open in the instance, else in the default
  // browser.
  void on_address(const std::string& address) {
    std::printf("%s\n", address.c_str());
    std::fflush(stdout);
    std::vector<WindowSpec> windows;
    {
      std::lock_guard l(m_);
      address_ = address;
      windows = configured_;
    }
    if (!browser_) return open_in_default_browser(address);
    for (const WindowSpec& spec : windows) {
      if (auto r = open_window(spec); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        if (spec.label == kMainWindow) open_in_default_browser(address);
      }
    }
  }

  std::string address() {
    std::lock_guard l(m_);
    return address_;
  }

  std::optional<WindowHandle> native(std::string_view label) const {
    if (!browser_) return std::nullopt;
    return browser_->window(label);
  }

  // The label's window; one whose window is gone (closed by its user while the close rules
  // kept the label) opens again.
  std::optional<WindowHandle> native_or_reopen(std::string_view label) {
    if (!browser_ || !inner_->window_exists(label)) return std::nullopt;
    if (auto w = browser_->window(label)) return w;
    if (browser_->awaited(label)) return std::nullopt;
    WindowSpec spec;
    {
      std::lock_guard l(m_);
      auto it = specs_.find(label);
      if (it == specs_.end()) return std::nullopt;
      spec = it->second;
    }
    (void)open_window(spec);
    return browser_->window(label);
  }

  // Gives the window a client area of width × height physical pixels, its corner kept.
  bool set_client_size(WindowHandle w, int width, int height) {
    auto outer = desktop_.window_rect(w);
    auto client = desktop_.client_rect(w);
    if (!outer || !client) return false;
    desktop_.place_window(w, with_client_size(*outer, *client, width, height), WindowOrder::Keep, false);
    return true;
  }

  static Monitor monitor_from(const platform::MonitorInfo& m) {
    return Monitor{m.rect.left, m.rect.top, m.rect.right - m.rect.left, m.rect.bottom - m.rect.top, m.scale};
  }

  // The window's monitor (the primary one for a window on none) with its scale; none without
  // monitor information.
  std::optional<Monitor> monitor_of(WindowHandle w) const {
    const std::optional<Rect> area = desktop_.monitor_of(w);
    if (!area) return std::nullopt;
    for (const platform::MonitorInfo& m : desktop_.monitor_list())
      if (m.rect == *area) return monitor_from(m);
    return monitor_from(platform::MonitorInfo{.rect = *area});
  }
  double scale_of(WindowHandle w) const {
    const std::optional<Monitor> m = monitor_of(w);
    return m && std::isfinite(m->scale) && m->scale > 0 ? m->scale : 1.0;
  }

  const platform::Desktop& desktop_ = platform::system_desktop();
  std::unique_ptr<Host> inner_;
  std::unique_ptr<WindowsBrowserStarter> starter_;
  std::unique_ptr<BrowserInstance> browser_;  // none: the default browser shows the page
  std::optional<core::Thread> watcher_;

  std::mutex create_m_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::string address_;
  std::string product_name_ = "Vantora";
  std::vector<WindowSpec> configured_;
  std::map<std::string, WindowSpec, std::less<>> specs_;                // to open a window again
  std::map<std::string, WindowHandle, std::less<>> foreground_before_;  // when it was opened
  std::set<std::string, std::less<>> settled_;
};

}  // namespace

std::unique_ptr<Host> make_gtk_host() { return nullptr; }

std::unique_ptr<Host> make_default_host(const HostSwitches& switches) {
  if (switches.shell == "http") return make_http_host();
  return std::make_unique<WindowsHost>();
}

}  // namespace vnk::shell

#endif  // _WIN32
