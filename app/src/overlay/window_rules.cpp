/*
 * Settles how closing a window, the tray's quit and reopening the main window behave around a
 * running pack import. Both ways out call request_import_stop first: on false the close or exit
 * goes ahead, on true it is put off until the import has stopped. A missing main window is rebuilt
 * on a thread of its own.
 */
#include "overlay/window_rules.hpp"

#include <fmt/format.h>

#include "program/app_state.hpp"
#include "program/error_log.hpp"
#include "packs/import.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::app {

void on_close_requested(App& app, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  if (!request_import_stop(app.state)) return;
  event.prevent_close = true;
  (void)app.shell.hide_window(event.label);
  // Looked at again because the import may have ended since the request, with the window now
  // hidden and its close refused.
  if (!app.state.import_running.load()) app.shell.request_exit(0);
}

void tray_quit(App& app) {
  if (!request_import_stop(app.state)) {
    app.shell.request_exit(0);
    return;
  }
  if (!app.state.import_running.load()) app.shell.request_exit(0);
}

void show_main_window(App& app, const AppConfig& config) {
  if (app.shell.window_exists("main")) {
    (void)app.shell.show_window("main");
    (void)app.shell.unminimize_window("main");
    (void)app.shell.focus_window("main");
    return;
  }
  App* handle = &app;
  // The thread may outlive the caller's config, so it gets a copy; the App is passed by pointer
  // and must outlive it.
  AppConfig copy = config;
  auto t = core::spawn_thread(std::nullopt, core::kDefaultThreadStack,
                              [handle, copy] { recreate_main_window(*handle, copy); });
  if (!t) core::panic(t.error());
}

void recreate_main_window(App& app, const AppConfig& config) {
  // front() on an empty list is undefined, so without a configured window nothing is built.
  if (config.windows.empty()) return;
  if (auto r = app.shell.create_window(config.windows.front()); !r)
    log_error_line(app.state.folders, fmt::format("Không tạo lại được cửa sổ chính: {}", r.error()));
}

}  // namespace vnk::app
