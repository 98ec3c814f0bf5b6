/*
 * Runs three polling loops that sleep before each step and keep their watch record in a local, so
 * one pass can build on the last. Two loop without end; the overlay loop stops when its tick
 * answers false.
 */
#include "program/background.hpp"

#include "program/app_state.hpp"
#include "overlay/game_watch.hpp"
#include "update/own_program.hpp"
#include "program/watchers.hpp"

namespace vnk::app {

void save_watch_loop(App& app) {
  SaveWatch watch;
  for (;;) {
    app.services.machine->sleeper.sleep_for(kSaveWatchPeriod);
    save_watch_step(watch, app);
  }
}

void live_watch_loop(App& app) {
  LiveWatch watch;
  for (;;) {
    app.services.machine->sleeper.sleep_for(kLiveWatchPeriod);
    live_watch_step(watch, app);
  }
}

void overlay_watch_thread(App& app) {
  OverlayWatch watch;
  const auto own_pid = own_process_id();
  do app.services.machine->sleeper.sleep_for(kOverlayWatchTick);
  while (overlay_watch_tick(watch, app, own_pid));
}

}  // namespace vnk::app
