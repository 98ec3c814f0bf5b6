/*
 * Starts everything that runs around an existing App: the tray, the main window's size, the
 * watcher threads, the overlay and the update checks. Threads and callbacks keep a plain pointer
 * to the App, so it must outlive them. The hotkey thread has to report its id before setup goes
 * on, because the key registration is posted to that id.
 */
#include "program/setup.hpp"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>

#include <fmt/format.h>

#include "program/app_state.hpp"
#include "program/background.hpp"
#include "program/error_log.hpp"
#include "overlay/overlay_state.hpp"
#include "overlay/overlay_windows.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/platform/clock.hpp"
#include "overlay/window_rules.hpp"

namespace vnk::app {
namespace {

std::atomic<bool> g_gamepad_started{false};

// A thread that can't start is a panic here. The gamepad thread doesn't use this helper, so setup
// continues without it.
void start_thread(std::optional<std::string> name, std::function<void()> body) {
  auto t = core::spawn_thread(std::move(name), core::kDefaultThreadStack, std::move(body));
  if (!t) core::panic(t.error());
}

void demo_live_event(App& app) {
  app.services.machine->sleeper.sleep_for(std::chrono::seconds(3));
  (void)app.shell.emit("career-live-changed", R"({"date":"demo","live":true})");
}

}  // namespace

// Sizes are divided by the scale to get logical pixels. On a 1920x1080 monitor at scale 1.5 the
// limits are 1177x630, so an inner size of 1800x1200, which is 1200x800 logical, becomes 1177x630.
std::optional<FitResult> fit_main_window(const shell::Monitor& m, int inner_width, int inner_height) {
  double s = m.scale;
  // NaN, zero and scales below 1 count as 1, which also keeps the divisions below valid.
  if (std::isnan(s) || s < 1.0) s = 1.0;
  double max_w = std::floor(m.width / s * 0.92);
  double max_h = std::floor(m.height / s * 0.92 - 32);
  double w = inner_width / s, h = inner_height / s;
  if (!(w > max_w || h > max_h)) return std::nullopt;
  // The minimum is applied last and wins over the monitor's limit: a width limit of 552 still
  // gives 640.
  double nw = std::max(std::min(w, max_w), 640.0);
  double nh = std::max(std::min(h, max_h), 420.0);
  return FitResult{static_cast<int>(nw), static_cast<int>(nh)};
}

void on_tray_menu(App& app, const AppConfig& config, const std::string& id) {
  if (id == "open")
    show_main_window(app, config);
  else if (id == "quit")
    tray_quit(app);
}

void app_setup(App& app, const AppConfig& config, bool demo) {
  App* handle = &app;
  // The tray.
  shell::TraySpec tray;
  tray.tooltip = config.product_name;
  tray.items = {{"open", "Mở Vantora"}, {"quit", "Thoát"}};
  // The callbacks carry their own copy of the configuration, as they run after this function has
  // returned.
  tray.on_menu = [handle, config](const std::string& id) { on_tray_menu(*handle, config, id); };
  tray.on_left_click = [handle, config] { show_main_window(*handle, config); };
  if (auto r = app.shell.create_tray(std::move(tray)); !r)
    log_error_line(app.state.folders, fmt::format("Không tạo được biểu tượng khay: {}", r.error()));

  // Fit the main window to its monitor.
  if (app.shell.window_exists("main")) {
    auto monitor = app.shell.window_monitor("main");
    auto geometry = app.shell.window_geometry("main");
    if (monitor && geometry) {
      if (auto fit = fit_main_window(*monitor, geometry->width, geometry->height)) {
        (void)app.shell.set_window_size("main", fit->width, fit->height);
        (void)app.shell.center_window("main");
      }
    }
  }

  // Watchers.
  start_thread(std::nullopt, [handle] { save_watch_loop(*handle); });
  start_thread(std::nullopt, [handle] { live_watch_loop(*handle); });

  // Overlay machinery, once per process.
  bool start_overlay = false;
  {
    // The flag is tested and set under one lock, so two callers can't both start the threads. The
    // lock is released before the wait for the hotkey thread.
    auto s = lock_overlay_state();
    if (!s->threads_started) {
      s->threads_started = true;
      start_overlay = true;
    }
  }
  if (start_overlay) {
    auto id = std::make_shared<std::promise<std::optional<std::uint32_t>>>();
    auto future = id->get_future();
    start_thread(std::nullopt, [handle, id] {
      // A promise takes a value only once; this flag lets the first sender through and turns later
      // ones away.
      auto sent = std::make_shared<std::atomic<bool>>(false);
      overlay_hotkey_thread(*handle, [id, sent](std::uint32_t tid) {
        if (!sent->exchange(true)) id->set_value(tid);
      });
      // If the thread function returns without reporting an id, none is sent, or the wait below
      // would never end.
      if (!sent->exchange(true)) id->set_value(std::nullopt);  // the channel closes unused
    });
    std::optional<std::uint32_t> tid = future.get();
    {
      auto s = lock_overlay_state();
      s->hotkey_thread = tid;
    }
    if (tid) post_hotkey_thread_message(*tid, kWmAppRegisterKeys);
    start_thread(std::nullopt, [handle] { overlay_watch_thread(*handle); });
    if (!g_gamepad_started.exchange(true))
      (void)core::spawn_thread(std::string("fc-gamepad"), core::kDefaultThreadStack, [handle] { gamepad_poll_thread(*handle); });
    app.shell.listen("career-live-changed", [handle](const std::string& payload) { on_career_live_changed(*handle, payload); });
  }

  // Overlay settings.
  Settings s = app.state.settings.get();
  set_overlay_keys(s.overlay_key, s.overlay_pad);
  if (!s.overlay) set_overlay_enabled(app, false);

  // Demo.
  if (demo) start_thread(std::nullopt, [handle] { demo_live_event(*handle); });

  // Update checks.
  start_thread(std::nullopt, [handle] { update_check_loop(*handle); });
}

}  // namespace vnk::app
