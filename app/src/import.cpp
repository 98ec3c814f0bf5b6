/*
 * The pack and archive commands here ignore the application state and their JSON arguments and
 * answer with not_available(), so they pick, import or delete nothing.
 */
#include "commands.hpp"

namespace vnk::app {

Answer cmd_pick_rar(App&, const core::Json&) { return not_available(); }
Answer cmd_pick_folder(App&, const core::Json&) { return not_available(); }
Answer cmd_inspect_rar(App&, const core::Json&) { return not_available(); }
Answer cmd_import_rar(App&, const core::Json&) { return not_available(); }
Answer cmd_delete_archive(App&, const core::Json&) { return not_available(); }
Answer cmd_delete_pack_files(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
