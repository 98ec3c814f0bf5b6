/*
 * Answers the snapshot command with not_available(), whatever the arguments.
 */
#include "commands.hpp"

namespace vnk::app {

Answer cmd_overlay_snapshot(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
