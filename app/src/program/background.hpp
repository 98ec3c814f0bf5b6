// Bodies of the long-lived threads that setup starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "program/app.hpp"

namespace vnk::app {

void save_watch_loop(App& app);
void live_watch_loop(App& app);
// Publishes its thread id through `send_id` before anything else.
void overlay_hotkey_thread(App& app, std::function<void(std::uint32_t)> send_id);
// Ticks every 250 ms until the main window is gone.
void overlay_watch_thread(App& app);
// Reads the pads and fires the overlay toggle when the chosen combo is held; never ends.
void gamepad_poll_thread(App& app);
// Listener of the program's own `career-live-changed` event.
void on_career_live_changed(App& app, const std::string& payload);
// Handler of the main window's events (its destruction tears the overlay down).
void on_main_window_event(App& app, const shell::WindowEvent& event);

}  // namespace vnk::app
