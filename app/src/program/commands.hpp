// The command table of the web interface and its dispatch.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/app.hpp"
#include "vnk/core/json.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

using Answer = shell::CommandAnswer;
using CommandBody = Answer (*)(App& app, const core::Json& args);

enum class Runs { MainThread, Task };
enum class Gate { Update, PackBusy };
enum class ArgKind { String, Bool, OptionalBool, Any };

struct ArgRule {
  std::string_view key;
  ArgKind kind;
};

struct CommandEntry {
  std::string_view name;
  Runs runs;
  std::vector<ArgRule> args;
  std::vector<Gate> gates;           // applied before the work, in this order
  bool blocking = false;             // the work runs on the blocking pool
  std::vector<Gate> blocking_gates;  // the first steps of the blocking work
  CommandBody body;
};

const std::vector<CommandEntry>& command_table();
const CommandEntry* find_command(std::string_view name);

// Handles one call from a page: false (unanswered) for a name outside the table.
bool app_invoke_handler(App& app, shell::CommandCall&& call);
// Runs one call of a known command: inline, or as a task of the runtime.
void dispatch_command(App& app, const CommandEntry& entry, shell::CommandCall&& call);

// "invalid args `<key>` for command `<name>`: <reason>"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
// Checks the arguments against the command's rules; the first error is answered. A text
// argument holding a NUL is refused like one of the wrong type.
std::expected<void, std::string> check_args(const CommandEntry& entry, const core::Json& args);

Answer answer_json(const core::Json& v);
Answer answer_json(const core::OrderedJson& v);
Answer answer_null();

// The text of a command whose feature this build does not have yet.
inline constexpr std::string_view kNotAvailableText = "Chức năng này chưa có trong bản Vantora này.";
Answer not_available();

// Refuses while a pack import runs.
std::expected<void, std::string> pack_busy_gate(const AppState& state);
inline constexpr std::string_view kPackBusyText = "Đang giải nén bản Mod, đợi xong rồi thử lại.";

// reveal: an existing path inside the app-data folder (after links and ".." are resolved),
// or an existing Live Editor folder; never a path holding a quotation mark or a NUL.
bool reveal_allowed(std::string_view path, const std::filesystem::path& app_data);
// open_url: the maker's site root, a page below it, or the community page; never an address
// holding a quotation mark or a control character.
bool open_url_allowed(std::string_view url);

// ---- command bodies, by the file that holds them ----
// commands.cpp
Answer cmd_exit_app(App&, const core::Json&);
Answer cmd_get_settings(App&, const core::Json&);
Answer cmd_set_settings(App&, const core::Json&);
Answer cmd_reveal(App&, const core::Json&);
Answer cmd_open_url(App&, const core::Json&);
Answer cmd_overlay_state(App&, const core::Json&);
Answer cmd_overlay_close(App&, const core::Json&);
Answer cmd_get_update_status(App&, const core::Json&);
// packs.cpp
Answer cmd_pack_info(App&, const core::Json&);
Answer cmd_list_packs(App&, const core::Json&);
Answer cmd_select_pack(App&, const core::Json&);
Answer cmd_remove_pack(App&, const core::Json&);
Answer cmd_add_pack_folder(App&, const core::Json&);
Answer cmd_cancel_import(App&, const core::Json&);
// fcsetup.cpp
Answer cmd_fix_display_mode(App&, const core::Json&);
// import.cpp
Answer cmd_pick_rar(App&, const core::Json&);
Answer cmd_pick_folder(App&, const core::Json&);
Answer cmd_inspect_rar(App&, const core::Json&);
Answer cmd_import_rar(App&, const core::Json&);
Answer cmd_delete_archive(App&, const core::Json&);
Answer cmd_delete_pack_files(App&, const core::Json&);
// launch.cpp
Answer cmd_launch(App&, const core::Json&);
Answer cmd_collect_report(App&, const core::Json&);
// le_pick.cpp
Answer cmd_list_live_editors(App&, const core::Json&);
Answer cmd_pick_live_editor_folder(App&, const core::Json&);
Answer cmd_forget_live_editor_folder(App&, const core::Json&);
// saves.cpp
Answer cmd_analyze_save(App&, const core::Json&);
Answer cmd_list_saves(App&, const core::Json&);
// overlay_data.cpp
Answer cmd_overlay_snapshot(App&, const core::Json&);
// update_check.cpp
Answer cmd_check_update(App&, const core::Json&);
// update_install.cpp
Answer cmd_install_update(App&, const core::Json&);
// web_mods.cpp
Answer cmd_web_mods(App&, const core::Json&);

}  // namespace vnk::app
