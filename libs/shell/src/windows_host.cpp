// The Windows host: the loopback host serves the interface, and the page is opened as an
// application window of the system's Edge (else in the default browser); the tray icon,
// message boxes and file and folder dialogs are the system's own. `VNK_SHELL=http` gives the bare loopback host, which
// only prints its address.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "browser_registry_windows.hpp"
#include "dialogs_windows.hpp"
#include "tray_windows.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/command_starter.hpp"
#include "vnk/shell/app_icon.hpp"
#include "vnk/shell/host.hpp"

namespace vnk::shell {
namespace {

// Opens the address as an application window of Edge, else with the default browser.
void open_page(const std::string& address) {
  if (auto edge = edge_from_app_paths(platform::system_registry())) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(core::path_from_utf8(*edge), ec)) {
      platform::StartRequest req;
      req.program = *edge;
      req.args = {"--app=" + address};
      if (platform::system_command_starter().start(req)) return;
    }
  }
  ::ShellExecuteW(nullptr, L"open", core::utf8_to_wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

class WindowsHost final : public Host {
 public:
  WindowsHost() {
    HttpHostOptions options;
    options.announce = [this](const std::string& address) {
      std::printf("%s\n", address.c_str());
      std::fflush(stdout);
      {
        std::lock_guard l(m_);
        address_ = address;
      }
      open_page(address);
    };
    inner_ = make_http_host(std::move(options));
  }

  std::expected<void, std::string> emit(std::string_view e, std::string_view p) override { return inner_->emit(e, p); }
  std::expected<void, std::string> emit_to(std::string_view w, std::string_view e, std::string_view p) override {
    return inner_->emit_to(w, e, p);
  }
  std::uint64_t listen(std::string e, EventListener l) override { return inner_->listen(std::move(e), std::move(l)); }
  void unlisten(std::uint64_t id) override { inner_->unlisten(id); }

  bool window_exists(std::string_view l) override { return inner_->window_exists(l); }
  std::vector<std::string> window_labels() override { return inner_->window_labels(); }
  std::expected<void, std::string> create_window(const WindowSpec& s) override { return inner_->create_window(s); }
  // Showing the main window opens its page again: the browser's window is not ours to raise.
  std::expected<void, std::string> show_window(std::string_view l) override {
    auto r = inner_->show_window(l);
    if (r && l == "main") {
      std::string address;
      {
        std::lock_guard lock(m_);
        address = address_;
      }
      if (!address.empty()) open_page(address);
    }
    return r;
  }
  std::expected<void, std::string> hide_window(std::string_view l) override { return inner_->hide_window(l); }
  std::expected<void, std::string> unminimize_window(std::string_view l) override { return inner_->unminimize_window(l); }
  std::expected<void, std::string> focus_window(std::string_view l) override { return inner_->focus_window(l); }
  std::expected<void, std::string> close_window(std::string_view l) override { return inner_->close_window(l); }
  std::expected<void, std::string> destroy_window(std::string_view l) override { return inner_->destroy_window(l); }
  std::expected<WindowGeometry, std::string> window_geometry(std::string_view l) override {
    return inner_->window_geometry(l);
  }
  std::expected<void, std::string> set_window_size(std::string_view l, int w, int h) override {
    return inner_->set_window_size(l, w, h);
  }
  std::expected<void, std::string> center_window(std::string_view l) override { return inner_->center_window(l); }
  std::optional<Monitor> window_monitor(std::string_view l) override { return inner_->window_monitor(l); }
  bool window_visible(std::string_view l) override { return inner_->window_visible(l); }
  std::expected<double, std::string> window_scale_factor(std::string_view l) override {
    return inner_->window_scale_factor(l);
  }
  std::expected<std::vector<Monitor>, std::string> monitors() override { return inner_->monitors(); }
  std::expected<void, std::string> set_ignore_cursor_events(std::string_view l, bool i) override {
    return inner_->set_ignore_cursor_events(l, i);
  }
  std::expected<void, std::string> set_window_position(std::string_view l, int x, int y) override {
    return inner_->set_window_position(l, x, y);
  }
  std::expected<void, std::string> set_window_physical_size(std::string_view l, int w, int h) override {
    return inner_->set_window_physical_size(l, w, h);
  }

  bool post_to_main(std::function<void()> fn) override { return inner_->post_to_main(std::move(fn)); }
  bool on_main_thread() const override { return inner_->on_main_thread(); }
  void request_exit(int code) override { inner_->request_exit(code); }
  void restart() override { inner_->restart(); }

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
    }
    return inner_->run(std::move(config));
  }

 private:
  std::unique_ptr<Host> inner_;
  std::mutex m_;
  std::string address_;
  std::string product_name_ = "Vantora";
};

}  // namespace

std::unique_ptr<Host> make_gtk_host() { return nullptr; }

std::unique_ptr<Host> make_default_host() {
  const char* kind = std::getenv("VNK_SHELL");
  if (kind && std::string_view(kind) == "http") return make_http_host();
  return std::make_unique<WindowsHost>();
}

}  // namespace vnk::shell

#endif  // _WIN32
