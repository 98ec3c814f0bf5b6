// The setup step: tray, main-window fit, background threads, overlay settings.
#pragma once

#include <optional>

#include "program/app.hpp"
#include "program/app_config.hpp"

namespace vnk::app {

struct FitResult {
  int width;  // logical pixels
  int height;
};
// The size the main window gets on its monitor, or none when it fits as it is.
std::optional<FitResult> fit_main_window(const shell::Monitor& monitor, int inner_width, int inner_height);

void app_setup(App& app, const AppConfig& config, bool demo);
void on_tray_menu(App& app, const AppConfig& config, const std::string& id);

}  // namespace vnk::app
