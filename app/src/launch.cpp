/*
 * Both commands ignore their arguments and answer with not_available().
 */
#include "commands.hpp"

namespace vnk::app {

Answer cmd_launch(App&, const core::Json&) { return not_available(); }
Answer cmd_collect_report(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
