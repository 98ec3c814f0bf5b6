/*
 * Keeps a found update as pending in the app state and lets other code ask about it. Publishing
 * stores the update and then emits it to the shell, the status query gives it as JSON or null, and
 * the gate answers with an error as long as one is pending.
 */
#include "program/app.hpp"
#include "program/app_state.hpp"
#include "update/update.hpp"

namespace vnk::app {

core::OrderedJson update_info_json(const UpdateInfo& u) {
  auto opt = [](const std::optional<std::string>& v) { return v ? core::OrderedJson(*v) : core::OrderedJson(nullptr); };
  core::OrderedJson j = core::OrderedJson::object();
  j["available"] = u.available;
  j["current"] = u.current;
  j["version"] = opt(u.version);
  j["notes"] = opt(u.notes);
  j["date"] = opt(u.date);
  return j;
}

std::expected<void, std::string> update_gate(const AppState& state) {
  bool pending = state.pending_update.with([](const auto& p) { return p.has_value(); });
  if (pending) return std::unexpected(std::string(kUpdateRequiredText));
  return {};
}

core::OrderedJson get_update_status(const AppState& state) {
  auto p = state.pending_update.get();
  return p ? update_info_json(*p) : core::OrderedJson(nullptr);
}

void store_and_announce(App& app, const UpdateInfo& info) {
  if (!info.available) return;
  app.state.pending_update.set(info);
  // Announced after the lock is released; a failed emission leaves the update pending.
  (void)app.shell.emit("update-available", core::json_compact(update_info_json(info)));
}

// Sleeps in steps of kImportLook while an import runs, so the pending update, which closes the
// gate, is stored only after the loop has seen import_running false.
void publish_update(App& app, const UpdateInfo& info) {
  while (app.state.import_running.load()) app.services.machine->sleeper.sleep_for(kImportLook);
  store_and_announce(app, info);
}

}  // namespace vnk::app
