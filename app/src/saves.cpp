#include "commands.hpp"

namespace vnk::app {

Answer cmd_analyze_save(App&, const core::Json&) { return not_available(); }
Answer cmd_list_saves(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
