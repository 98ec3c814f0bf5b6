/*
 * Answers the web mods command with not_available(), whatever the arguments.
 */
#include "commands.hpp"

namespace vnk::app {

Answer cmd_web_mods(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
