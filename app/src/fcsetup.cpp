/*
 * Answers this command with not_available() whatever app state or JSON comes in.
 */
#include "commands.hpp"

namespace vnk::app {

Answer cmd_fix_display_mode(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
