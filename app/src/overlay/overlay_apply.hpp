// The overlay windows brought into line with the overlay state: the click-through hint at the
// top right of the game's monitor and the career panel over the whole monitor. Main thread.
#pragma once

#include <string_view>

#include "vnk/shell/shell.hpp"

namespace vnk::app {

struct App;

inline constexpr std::string_view kHintWindow = "overlay";
inline constexpr std::string_view kPanelWindow = "overlay-app";

// The two windows as they are built: hidden, undecorated, fixed in size, on top of all
// others and out of the taskbar; the hint is transparent and takes no focus.
shell::WindowSpec hint_window_spec();
shell::WindowSpec panel_window_spec();

// Hides the window (failures ignored).
void hide_overlay_window(App& app, std::string_view label);
// Hides the panel, destroys it when asked, and gives the game the foreground back when the
// panel had it.
void restore_game_focus(App& app, bool destroy);

// Routes the destroyed events of the hint and the panel to the overlay state.
void on_overlay_windows_event(App& app, const shell::WindowEvent& event);

}  // namespace vnk::app
