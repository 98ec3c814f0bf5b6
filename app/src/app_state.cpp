/*
 * Creates the shared application state from the settings file and the pack handed in.
 */
#include "app_state.hpp"

namespace vnk::app {

std::unique_ptr<AppState> load_settings(PackPtr initial_pack) {
  auto state = std::make_unique<AppState>();
  state->settings.set(read_settings_file(settings_path()));
  state->current_pack_slot.set(std::move(initial_pack));
  return state;
}

}  // namespace vnk::app
