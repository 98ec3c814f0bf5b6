#include "background.hpp"

namespace vnk::app {

// The save and live watchers, the overlay's threads, the gamepad and the update check are
// not part of this build yet; their threads end at once.
void save_watch_loop(App&) {}
void live_watch_loop(App&) {}
void overlay_hotkey_thread(App&, std::function<void(std::uint32_t)>) {}
void overlay_watch_thread(App&) {}
void gamepad_poll_thread() {}
void update_check_loop(App&) {}
void on_career_live_changed(App&, const std::string&) {}
void on_main_window_event(App&, const shell::WindowEvent&) {}

}  // namespace vnk::app
