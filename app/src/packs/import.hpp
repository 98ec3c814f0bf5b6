// The pack import of the interface: archive and folder pickers, the inspection before an
// import, the import itself with its one-at-a-time rule, and the deletions it allows after.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "vnk/core/json.hpp"
#include "vnk/import/commands.hpp"

namespace vnk::app {

inline constexpr std::string_view kImportRunningText = "Đang giải nén một bản Mod khác.";
inline constexpr std::string_view kPickRarTitle = "Chọn file RAR bản Mod";
inline constexpr std::string_view kPickRarFilter = "File RAR bản Mod";
inline constexpr std::string_view kPickFolderTitle = "Chọn thư mục";

// Held while an import claims `import_running` and clears `import_cancel` and
// `exit_after_import`, and by the close and quit rules while they read `import_running` and
// raise the other two: a stop requested during a claim is never wiped by it.
std::mutex& import_claim_lock();
// Sets `import_running` and clears `import_cancel` and `exit_after_import`; false, changing
// nothing, when an import runs already.
bool claim_import(AppState& state);
// When an import runs: raises `import_cancel`, then `exit_after_import`, and answers true.
bool request_import_stop(AppState& state);

// The import after its claim: extraction into place, then the new pack opened, remembered
// and selected, the pack it replaces hidden, and the records the deletions rely on.
std::expected<core::Json, std::string> import_rar_task(App& app, const std::filesystem::path& dest_parent,
                                                       const std::filesystem::path& path, std::string_view password);
// The report shown before an import; writes nothing.
std::expected<core::Json, std::string> inspect_rar_task(App& app, const std::filesystem::path& path,
                                                        std::string_view password);

// The known packs as the import compares them.
std::vector<import::PackRef> known_pack_refs(const AppState& state);
// The drive root ("E:\") of the installed game of an edition; none when it is not found.
std::optional<std::string> game_drive(const platform::Machine& machine, core::GameEdition edition);

}  // namespace vnk::app
