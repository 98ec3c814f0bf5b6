/*
 * Allocates the shared state, whose atomics keep it from being moved, and fills its settings and
 * pack slots before handing it over.
 */
#include "program/app_state.hpp"

namespace vnk::app {

std::unique_ptr<AppState> load_settings(const platform::ProgramFolders& folders, PackPtr initial_pack) {
  auto state = std::make_unique<AppState>(folders);
  state->settings.set(read_settings_file(folders));
  state->current_pack_slot.set(std::move(initial_pack));
  return state;
}

}  // namespace vnk::app
