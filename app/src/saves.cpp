#include "commands.hpp"
#include "settings.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {

Answer cmd_analyze_save(App&, const core::Json&) { return not_available(); }

// The Career saves of the game's settings folder, newest first; never fails.
Answer cmd_list_saves(App& app, const core::Json&) { return answer_json(save::list_saves(game_settings_dir(app.state))); }

}  // namespace vnk::app
