/*
 * Answers questions about packs without reading a folder: opening gives null, the list of packs is
 * empty and the pack commands answer not_available(). The cancel command does act, on a flag in
 * the shared state.
 */
#include "packs.hpp"

#include "commands.hpp"

namespace vnk::app {

// Reading packs is not part of this build yet: no folder is a pack.
PackPtr open_pack_at(const std::string&) { return nullptr; }
PackPtr startup_pack(AppState&, PackPtr found) { return found; }
std::vector<PackPtr> collect_packs(AppState&) { return {}; }
bool pack_is_fc27(const launch::PackInfo&) { return true; }

// With no current pack the answer is true; that test must stay first, as the other side
// dereferences the pointer.
bool current_game_is_fc27(const AppState& state) {
  PackPtr pack = current_pack(state);
  return !pack || pack_is_fc27(*pack);
}

Answer cmd_pack_info(App&, const core::Json&) { return not_available(); }
Answer cmd_list_packs(App&, const core::Json&) { return not_available(); }
Answer cmd_select_pack(App&, const core::Json&) { return not_available(); }
Answer cmd_remove_pack(App&, const core::Json&) { return not_available(); }
Answer cmd_add_pack_folder(App&, const core::Json&) { return not_available(); }

// Raises the flag and returns at once, without waiting for an import to stop.
Answer cmd_cancel_import(App& app, const core::Json&) {
  app.state.import_cancel.store(true);
  return answer_null();
}

}  // namespace vnk::app
