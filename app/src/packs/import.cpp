/*
 * Carries out the import commands: the pickers, the inspection, the import and the two deletions
 * that may follow it. An import claims a single running flag, extracts the archive, opens the
 * result as a pack, saves it to the registry and only then changes the program's state. It leaves
 * two records, the archive's volumes and the replaced pack's folder, which the deletion commands
 * hand to the import library and clear once the deletion succeeds. One mutex keeps claiming an
 * import and asking it to stop from interleaving.
 */
#include "packs/import.hpp"

#include <fmt/format.h>

#include "program/build_info.hpp"
#include "program/commands.hpp"
#include "program/events.hpp"
#include "update/own_program.hpp"
#include "packs/packs.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/launch/env.hpp"
#include "vnk/launch/pack.hpp"

namespace vnk::app {
namespace import_commands {

namespace fs = std::filesystem;

fs::path path_arg(const core::Json& args, const char* key) { return core::path_from_utf8(args.at(key).get<std::string>()); }

Answer answer_task(std::expected<core::Json, std::string> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return answer_json(*r);
}

// A dialog's path as JSON text (invalid UTF-8 replaced), or null.
Answer answer_picked(const std::optional<std::string>& picked) {
  // No value, as when nothing was picked, becomes JSON null rather than an error.
  if (!picked) return answer_null();
  return answer_json(core::Json(core::utf8_lossy(*picked)));
}

// Clears a record after the deletion it allowed, unless an import replaced it meanwhile.
template <typename T>
void clear_record(Locked<std::optional<T>>& slot, const std::optional<T>& seen) {
  // Comparing and clearing happen inside one call, so a record stored by a newer import differs
  // from the one seen and survives.
  slot.with([&](std::optional<T>& v) {
    if (v == seen) v.reset();
  });
}

// Ends the claim of an import whatever the outcome, a fault included: the running flag is
// cleared first, then a stop requested by a close or a quit ends the program.
class ImportClaim {
 public:
  explicit ImportClaim(App& app) : app_(app) {}
  ~ImportClaim() {
    app_.state.import_running.store(false);
    if (app_.state.exit_after_import.load()) app_.shell.request_exit(0);
  }
  // A copy would release the claim a second time, perhaps while another import already holds it.
  ImportClaim(const ImportClaim&) = delete;
  ImportClaim& operator=(const ImportClaim&) = delete;

 private:
  App& app_;
};

}  // namespace import_commands

namespace ic = import_commands;

std::mutex& import_claim_lock() {
  static std::mutex m;
  return m;
}

bool claim_import(AppState& state) {
  std::lock_guard l(import_claim_lock());
  // The exchange tests and sets the flag in one step. A refused claim returns before the two
  // stores below, so it cannot wipe a stop meant for the running import.
  if (state.import_running.exchange(true)) return false;
  state.import_cancel.store(false);
  state.exit_after_import.store(false);
  return true;
}

bool request_import_stop(AppState& state) {
  // Without this lock a stop could fall between the claim setting import_running and clearing the
  // other two flags, and would be lost.
  std::lock_guard l(import_claim_lock());
  if (!state.import_running.load()) return false;
  state.import_cancel.store(true);
  state.exit_after_import.store(true);
  return true;
}

std::vector<import::PackRef> known_pack_refs(const AppState& state) {
  std::vector<import::PackRef> out;
  for (const PackPtr& p : collect_packs(state)) out.push_back({p->name, p->root, p->game});
  return out;
}

// An edition that is not installed gives none, as does an install folder for which path_drive
// finds no drive.
std::optional<std::string> game_drive(const platform::Machine& machine, core::GameEdition edition) {
  auto install = launch::find_game_dir(edition, machine.registry);
  if (!install) return std::nullopt;
  return core::path_drive(install->dir);
}

std::expected<core::Json, std::string> import_rar_task(App& app, const std::filesystem::path& dest_parent,
                                                       const std::filesystem::path& path, std::string_view password) {
  const platform::Machine& machine = *app.services.machine;
  shell::Shell& shell = app.shell;
  const import::ImportEnv env{
      app.state.import_cancel,
      [&shell](const import::ImportProgress& p) {
        emit_import_progress(shell, p.done_bytes, p.total_bytes, p.current_file);
      },
      password,
      machine.clock,
      machine.disk_space,
      machine.file_times,
  };
  // A failure here, a cancelled import included, returns before the registry or any record is
  // touched.
  auto extracted = import::extract_pack(path, dest_parent, env);
  if (!extracted) return std::unexpected(std::move(extracted.error()));
  const import::RarListing& listing = extracted->listing;
  const std::filesystem::path& dest = extracted->root;

  // Extraction alone does not show that the folder holds a pack, so it is opened like any other
  // before it is added.
  auto opened = launch::open_pack(dest);
  if (!opened)
    return std::unexpected(
        fmt::format("Đã giải nén nhưng không nhận ra bản Mod: {}", launch::launch_error_display(opened.error())));
  // A pack found above the new folder is not the pack this archive holds.
  if (core::pack_path_key(opened->root) != core::pack_path_key(dest))
    return std::unexpected(fmt::format(
        "Đã giải nén vào {} nhưng cấu trúc bản Mod không đúng chuẩn, app không thêm vào danh sách.",
        core::path_text(dest)));
  // Shared and const, so the state and its readers can hold the same pack without copying or
  // changing it.
  auto pack = std::make_shared<const launch::PackInfo>(std::move(*opened));

  // Looked up before the registry changes, so the comparison runs against the packs known before
  // this import.
  const auto older =
      import::find_older_pack(known_pack_refs(app.state), listing.pack_name, pack->game, pack->root);
  // The registry first: when it cannot be saved, the program's state stays as it was.
  if (auto saved = remember_pack(app.state.folders, pack->root); !saved) return std::unexpected(saved.error());
  if (older) {
    if (auto saved = hide_pack(app.state.folders, older->root); !saved) return std::unexpected(saved.error());
    app.state.replaced_pack.set(older->root);
  }
  app.state.imported_archive.set(listing.volumes);
  // Must be set before the answer is built: pack_info is given only the state and the machine, so
  // it can learn of the new pack only from there.
  app.state.current_pack_slot.set(pack);
  return import::import_result_json(listing.archive, import::older_pack_json(older), pack_info(app.state, machine),
                                    pack->root);
}

// Takes no claim and changes no record, so it does not count as a running import. The drive and
// the known packs are passed as functions, which leaves it to inspect_report when to look them up.
std::expected<core::Json, std::string> inspect_rar_task(App& app, const std::filesystem::path& path,
                                                        std::string_view password) {
  const platform::Machine& machine = *app.services.machine;
  const AppState& state = app.state;
  const import::InspectEnv env{
      password,
      machine.disk_space,
      [&machine](core::GameEdition edition) { return game_drive(machine, edition); },
      [&state] { return known_pack_refs(state); },
  };
  return import::inspect_report(path, env);
}

Answer cmd_pick_rar(App& app, const core::Json&) {
  return ic::answer_picked(app.shell.pick_file(kPickRarTitle, {shell::FileFilter{std::string(kPickRarFilter), {"rar"}}}));
}

Answer cmd_pick_folder(App& app, const core::Json&) { return ic::answer_picked(app.shell.pick_folder(kPickFolderTitle)); }

Answer cmd_inspect_rar(App& app, const core::Json& args) {
  return ic::answer_task(inspect_rar_task(app, ic::path_arg(args, "path"), kArchivePassword));
}

Answer cmd_import_rar(App& app, const core::Json& args) {
  // Both arguments are read before the claim, so an exception here cannot leave import_running
  // set.
  const auto path = ic::path_arg(args, "path");
  const auto dest_parent = ic::path_arg(args, "destParent");
  if (!claim_import(app.state)) return std::unexpected(std::string(kImportRunningText));
  // The old records are cleared only after the claim succeeds; a refused second import leaves them
  // alone. From here until the new import finishes, neither deletion has a record to rely on.
  app.state.replaced_pack.set(std::nullopt);
  app.state.imported_archive.set(std::nullopt);
  // The guard must be a named local that lives until the return, because its destructor ends the
  // claim on success, error and exception alike.
  ic::ImportClaim claim(app);
  return ic::answer_task(import_rar_task(app, dest_parent, path, kArchivePassword));
}

Answer cmd_delete_archive(App& app, const core::Json& args) {
  // The same value is used for the deletion and for clearing, so a record set by an import in
  // between is not cleared by mistake.
  const auto recorded = app.state.imported_archive.get();
  if (auto r = import::delete_archive_volumes(ic::path_arg(args, "path"), recorded); !r)
    return std::unexpected(std::move(r.error()));
  ic::clear_record(app.state.imported_archive, recorded);
  return answer_null();
}

Answer cmd_delete_pack_files(App& app, const core::Json& args) {
  const platform::Machine& machine = *app.services.machine;
  // Holding the pointer keeps this pack alive for the whole call, even if another one is selected
  // meanwhile.
  const PackPtr selected = current_pack(app.state);
  import::ReplacedPackDeletion request{
      .root = ic::path_arg(args, "root"),
      .replaced_pack = app.state.replaced_pack.get(),
      .current_root = selected ? std::optional<std::filesystem::path>(selected->root) : std::nullopt,
      .open_pack_root = [](const std::filesystem::path& folder) -> std::optional<std::filesystem::path> {
        // The answer is the root open_pack settles on, which can lie above the folder it was
        // given.
        auto pack = launch::open_pack(folder);
        if (!pack) return std::nullopt;
        return pack->root;
      },
      .own_executable = own_executable(),
      .running_process_names = [&machine] { return launch::running_process_names(machine.processes); },
  };
  if (auto r = import::delete_replaced_pack(request); !r) return std::unexpected(std::move(r.error()));
  // Reached only after a successful deletion, so a failed one keeps its record and can be tried
  // again.
  ic::clear_record(app.state.replaced_pack, request.replaced_pack);
  return answer_null();
}

}  // namespace vnk::app
