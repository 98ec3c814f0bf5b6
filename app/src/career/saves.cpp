#include "career/analyze.hpp"
#include "program/commands.hpp"
#include "program/settings.hpp"
#include "vnk/save/saves.hpp"

namespace vnk::app {

// The analysis of one Career save of the game's settings folder; runs on the blocking pool.
Answer cmd_analyze_save(App& app, const core::Json& args) {
  return analyze_save_answer(app.state, app.services, args.at("path").get<std::string>());
}

// The Career saves of the game's settings folder, newest first; never fails.
Answer cmd_list_saves(App& app, const core::Json&) { return answer_json(save::list_saves(game_settings_dir(app.state))); }

}  // namespace vnk::app
