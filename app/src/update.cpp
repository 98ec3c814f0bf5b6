/*
 * Both update commands answer not_available(), whatever they are given.
 */
#include "commands.hpp"

namespace vnk::app {

Answer cmd_check_update(App&, const core::Json&) { return not_available(); }
Answer cmd_install_update(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
