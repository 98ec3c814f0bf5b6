#include "background.hpp"

#include "app_state.hpp"
#include "watchers.hpp"

namespace vnk::app {

void save_watch_loop(App& app) {
  SaveWatch watch;
  for (;;) {
    app.services.sleeper->sleep_for(kSaveWatchPeriod);
    save_watch_step(watch, app);
  }
}

void live_watch_loop(App& app) {
  LiveWatch watch;
  for (;;) {
    app.services.sleeper->sleep_for(kLiveWatchPeriod);
    live_watch_step(watch, app);
  }
}

// The overlay's threads and the gamepad are not part of this build yet; their threads end at
// once.
void overlay_hotkey_thread(App&, std::function<void(std::uint32_t)>) {}
void overlay_watch_thread(App&) {}
void gamepad_poll_thread() {}

}  // namespace vnk::app
