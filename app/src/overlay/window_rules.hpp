// When windows close, hide and come back, and when the program ends.
#pragma once

#include "program/app.hpp"
#include "program/app_config.hpp"

namespace vnk::app {

// Refuses a close while a pack import runs: the import is cancelled, the window hidden and
// the program ends with code 0 once the import has stopped.
void on_close_requested(App& app, shell::WindowEvent& event);
// The tray's `quit`: at once, or once a running import has stopped.
void tray_quit(App& app);
// Shows, un-minimises and focuses `main`, or rebuilds it when it is gone.
void show_main_window(App& app, const AppConfig& config);
void recreate_main_window(App& app, const AppConfig& config);

}  // namespace vnk::app
