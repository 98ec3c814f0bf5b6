/*
 * Maps command names to their bodies and runs them under common rules. app_invoke_handler looks
 * the name up in a table built once, then dispatch_command checks the arguments, asks the gates
 * and calls the body, either at once on the calling thread or inside a spawned task. The answer
 * goes back through the call's respond as JSON text or an error text. Below that come the small
 * bodies that need little beyond the state and the shell, and the rules for which paths and
 * addresses may be opened.
 */
#include "program/commands.hpp"

#include <fmt/format.h>

#include "program/app_state.hpp"
#include "program/build_info.hpp"
#include "program/error_log.hpp"
#include "packs/le_pick.hpp"
#include "overlay/overlay_state.hpp"
#include "program/runtime.hpp"
#include "program/settings.hpp"
#include "update/update.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::app {
namespace {

using A = ArgKind;
using G = Gate;

// For a main-thread entry dispatch_command reads only `gates`, so a check put in `blocking_gates`
// there would not run. Task entries use both lists, `gates` first. The argument keys must match
// the names that the bodies look up in `args`.
std::vector<CommandEntry> build_table() {
  const auto M = Runs::MainThread;
  const auto T = Runs::Task;
  return {
      {.name = "exit_app", .runs = M, .body = cmd_exit_app},
      {.name = "get_settings", .runs = M, .body = cmd_get_settings},
      {.name = "set_settings", .runs = M, .args = {{"settings", A::Any}}, .body = cmd_set_settings},
      {.name = "fix_display_mode", .runs = M, .body = cmd_fix_display_mode},
      {.name = "reveal", .runs = M, .args = {{"path", A::String}}, .body = cmd_reveal},
      {.name = "open_url", .runs = M, .args = {{"url", A::String}}, .body = cmd_open_url},
      {.name = "pack_info", .runs = M, .body = cmd_pack_info},
      {.name = "list_packs", .runs = M, .body = cmd_list_packs},
      {.name = "select_pack", .runs = M, .args = {{"root", A::String}}, .gates = {G::Update, G::PackBusy},
        .body = cmd_select_pack},
      {.name = "remove_pack", .runs = M, .args = {{"root", A::String}}, .gates = {G::PackBusy},
        .body = cmd_remove_pack},
      {.name = "add_pack_folder", .runs = M, .args = {{"path", A::String}}, .gates = {G::Update, G::PackBusy},
        .body = cmd_add_pack_folder},
      {.name = "cancel_import", .runs = M, .body = cmd_cancel_import},
      {.name = "pick_rar", .runs = T, .body = cmd_pick_rar},
      {.name = "pick_folder", .runs = T, .body = cmd_pick_folder},
      {.name = "inspect_rar", .runs = T, .args = {{"path", A::String}}, .blocking = true,
        .blocking_gates = {G::PackBusy}, .body = cmd_inspect_rar},
      {.name = "import_rar", .runs = T, .args = {{"path", A::String}, {"destParent", A::String}},
        .gates = {G::Update}, .blocking = true, .body = cmd_import_rar},
      {.name = "delete_archive", .runs = T, .args = {{"path", A::String}}, .blocking = true,
        .blocking_gates = {G::PackBusy}, .body = cmd_delete_archive},
      {.name = "delete_pack_files", .runs = T, .args = {{"root", A::String}}, .blocking = true,
        .blocking_gates = {G::PackBusy}, .body = cmd_delete_pack_files},
      {.name = "launch", .runs = T, .args = {{"mode", A::String}, {"dryRun", A::Bool}}, .gates = {G::Update},
        .blocking = true, .body = cmd_launch},
      {.name = "collect_report", .runs = T, .args = {{"note", A::String}}, .gates = {G::Update}, .blocking = true,
        .body = cmd_collect_report},
      {.name = "list_live_editors", .runs = T, .args = {{"rescan", A::OptionalBool}}, .blocking = true,
        .body = cmd_list_live_editors},
      {.name = "pick_live_editor_folder", .runs = T, .body = cmd_pick_live_editor_folder},
      {.name = "forget_live_editor_folder", .runs = T, .blocking = true, .body = cmd_forget_live_editor_folder},
      {.name = "analyze_save", .runs = T, .args = {{"path", A::String}}, .gates = {G::Update}, .blocking = true,
        .body = cmd_analyze_save},
      {.name = "list_saves", .runs = M, .body = cmd_list_saves},
      {.name = "overlay_state", .runs = M, .body = cmd_overlay_state},
      {.name = "overlay_close", .runs = M, .body = cmd_overlay_close},
      {.name = "overlay_snapshot", .runs = T, .blocking = true, .body = cmd_overlay_snapshot},
      {.name = "get_update_status", .runs = M, .body = cmd_get_update_status},
      {.name = "check_update", .runs = T, .body = cmd_check_update},
      {.name = "install_update", .runs = T, .body = cmd_install_update},
      {.name = "web_mods", .runs = T, .body = cmd_web_mods},
  };
}

// Asks the gates in table order and stops at the first refusal: for select_pack, listed as Update
// then PackBusy, the update text wins when both would refuse.
std::expected<void, std::string> apply_gates(const std::vector<Gate>& gates, const AppState& state) {
  for (Gate g : gates) {
    // Whatever is not Update is taken as PackBusy, so a further Gate value needs its own branch.
    auto r = g == Gate::Update ? update_gate(state) : pack_busy_gate(state);
    if (!r) return r;
  }
  return {};
}

// Gates, then the body; a fault of the body becomes the job's failure text.
Answer run_guarded(App& app, const CommandEntry& entry, const core::Json& args, std::uint64_t job,
                   const std::vector<Gate>& gates) {
  // The gates are inside the try as well, so a fault in one of them also becomes an answer.
  try {
    if (auto g = apply_gates(gates, app.state); !g) return std::unexpected(g.error());
    return entry.body(app, args);
  } catch (...) {
    // Kept so that the log or report and the answer describe the same fault. Both branches run on
    // to the return below, so the caller is answered even when the body threw.
    auto fault = std::current_exception();
    if (core::is_main_thread())
      // The main thread keeps running: the fault is logged, not shown.
      log_error_line(app.state.folders, fault_log_line(core::fault_thread_name(), core::fault_text(fault)));
    else
      core::report_fault(fault);
    return std::unexpected(job_fault_text(job, fault));
  }
}

// Numbers the main-thread calls, starting at 1 through the pre-increment in dispatch_command.
// Tasks get their number from spawn_task instead.
std::atomic<std::uint64_t> g_main_jobs{0};

constexpr std::string_view kNulArgumentText = "invalid value: a string holding a NUL character, expected a string without one";

// C0 controls, DEL, and the C1 controls as UTF-8 (U+0080 to U+009F).
bool has_control_character(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative, and ordinary
  // UTF-8 letters would pass for controls below 0x20.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // The bytes C2 85 are U+0085 and are caught, while C2 A0, the no-break space, passes. The
    // length test keeps a C2 at the very end from reading past the text.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

}  // namespace

const std::vector<CommandEntry>& command_table() {
  // Built on the first call and constant afterwards, so the pointers that find_command returns
  // stay valid.
  static const std::vector<CommandEntry> table = build_table();
  return table;
}

const CommandEntry* find_command(std::string_view name) {
  // Names are compared exactly, case included; if a name were listed twice, the first entry would
  // win.
  for (const auto& c : command_table())
    if (c.name == name) return &c;
  return nullptr;
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// Walks the entry's own argument list and reports the first failure. Extra keys in `args` are
// ignored.
std::expected<void, std::string> check_args(const CommandEntry& entry, const core::Json& args) {
  for (const auto& a : entry.args) {
    // Stays null when `args` is not an object, so such a call fails at its first required key,
    // while a command without arguments still passes.
    const core::Json* v = nullptr;
    if (args.is_object()) {
      auto it = args.find(std::string(a.key));
      if (it != args.end()) v = &*it;
    }
    // A missing key and an explicit null both mean "not given"; the body has to cope with either.
    if (a.kind == ArgKind::OptionalBool) {
      if (!v || v->is_null()) continue;
    }
    if (!v)
      return std::unexpected(invalid_args_text(a.key, entry.name, fmt::format("command {} missing required key {}", entry.name, a.key)));
    // Starts as success, so ArgKind::Any asks only that the key is present: even null passes, and
    // the body must check the value itself.
    std::expected<void, std::string> ok;
    if (a.kind == ArgKind::String) {
      // A NUL would cut the text short wherever it becomes a path or a program argument.
      if (auto r = core::json_as_string(*v); !r)
        ok = std::unexpected(r.error());
      else if (r->find('\0') != std::string::npos)
        ok = std::unexpected(std::string(kNulArgumentText));
    } else if (a.kind == ArgKind::Bool || a.kind == ArgKind::OptionalBool) {
      if (auto r = core::json_as_bool(*v); !r) ok = std::unexpected(r.error());
    }
    if (!ok) return std::unexpected(invalid_args_text(a.key, entry.name, ok.error()));
  }
  return {};
}

Answer answer_json(const core::Json& v) { return core::json_compact(v); }
Answer answer_json(const core::OrderedJson& v) { return core::json_compact(v); }
Answer answer_null() { return std::string("null"); }
Answer not_available() { return std::unexpected(std::string(kNotAvailableText)); }

std::expected<void, std::string> pack_busy_gate(const AppState& state) {
  // Only reads the flag: passing this gate reserves nothing and does not mark an import as
  // running.
  if (state.import_running.load()) return std::unexpected(std::string(kPackBusyText));
  return {};
}

bool app_invoke_handler(App& app, shell::CommandCall&& call) {
  const CommandEntry* entry = find_command(call.name);
  // Returns before `call` is moved from, so the caller can still answer an unknown command itself.
  if (!entry) return false;
  dispatch_command(app, *entry, std::move(call));
  return true;
}

void dispatch_command(App& app, const CommandEntry& entry, shell::CommandCall&& call) {
  // This path runs the body and responds before returning, so a slow body here holds up the main
  // thread.
  if (entry.runs == Runs::MainThread) {
    if (auto r = check_args(entry, call.args); !r) {
      call.respond(std::unexpected(r.error()));
      return;
    }
    call.respond(run_guarded(app, entry, call.args, ++g_main_jobs, entry.gates));
    return;
  }
  App* handle = &app;
  // The task can outlive this frame, so it shares ownership of the call and of a copy of the
  // entry. The App goes in as a plain pointer and must outlive the task.
  auto shared = std::make_shared<shell::CommandCall>(std::move(call));
  auto entry_copy = std::make_shared<CommandEntry>(entry);
  spawn_task([handle, entry_copy, shared](std::uint64_t job) {
    const CommandEntry& s = *entry_copy;
    if (auto r = check_args(s, shared->args); !r) {
      shared->respond(std::unexpected(r.error()));
      return;
    }
    // Asked when the task runs, not when the call arrived, so a change of state in between counts.
    // `blocking_gates` follow inside run_guarded, right before the body.
    if (auto g = apply_gates(s.gates, handle->state); !g) {
      shared->respond(std::unexpected(g.error()));
      return;
    }
    shared->respond(run_guarded(*handle, s, shared->args, job, s.blocking_gates));
  });
}

// ---- bodies that belong to the command layer ----

Answer cmd_exit_app(App& app, const core::Json&) {
  app.shell.request_exit(0);
  return answer_null();
}

Answer cmd_get_settings(App& app, const core::Json&) { return answer_json(settings_to_json(app.state.settings.get())); }

Answer cmd_set_settings(App& app, const core::Json& args) {
  auto parsed = settings_from_json(args.at("settings"));
  // The table lists this argument as Any, so its shape is first checked here; the error is worded
  // like those of check_args.
  if (!parsed) return std::unexpected(invalid_args_text("settings", "set_settings", parsed.error()));
  Settings s = normalize_settings(std::move(*parsed));
  // Saving comes before any change takes effect: if the write fails, the keys, the overlay and the
  // shared settings stay as they were.
  if (auto w = save_settings(app.state.folders, s); !w) return std::unexpected(w.error());
  set_overlay_keys(s.overlay_key, s.overlay_pad);
  set_overlay_enabled(app, s.overlay);
  app.state.settings.set(s);
  // Answers the normalized settings, which can differ from those sent, so the page can show what
  // was really stored.
  return answer_json(settings_to_json(s));
}

Answer cmd_reveal(App& app, const core::Json& args) {
  // check_args has already required a string under this key.
  std::string path = args.at("path").get<std::string>();
  if (!reveal_allowed(path, app.state.folders.app_data)) return std::unexpected(std::string("Đường dẫn không hợp lệ."));
  platform::StartRequest req;
  req.program = "explorer.exe";
  // Passed raw so that the quotes stay after the comma: `C:\a b\c` becomes `/select,"C:\a b\c"`.
  // Pasting the path in like this relies on reveal_allowed having refused quotation marks.
  req.raw_arguments = "/select,\"" + path + "\"";
  if (auto r = app.services.starter->start(req); !r) return std::unexpected(r.error());
  return answer_null();
}

Answer cmd_open_url(App& app, const core::Json& args) {
  std::string url = args.at("url").get<std::string>();
  if (!open_url_allowed(url))
    return std::unexpected(fmt::format("Chỉ mở được trang {} hoặc nhóm Facebook Vantora.", kSiteHost));
  platform::StartRequest req;
  req.program = "explorer.exe";
  req.args = {url};
  req.no_window = true;
  if (auto r = app.services.starter->start(req); !r) return std::unexpected(r.error());
  return answer_null();
}

Answer cmd_overlay_state(App&, const core::Json&) {
  // The lock handle lives until the return, so the payload is built from one unchanging state.
  auto s = lock_overlay_state();
  return answer_json(overlay_payload(*s));
}

Answer cmd_overlay_close(App& app, const core::Json&) {
  overlay_close(app);
  return answer_null();
}

Answer cmd_get_update_status(App& app, const core::Json&) { return answer_json(get_update_status(app.state)); }

// ---- the path and address rules of reveal and open_url ----

bool reveal_allowed(std::string_view path_text, const std::filesystem::path& app_data) {
  // A quotation mark would end the quoted argument early; a NUL would make the path checked
  // here differ from the one handed on.
  if (path_text.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) return false;
  // With an error code the filesystem calls report a missing path instead of throwing; such a path
  // fails canonical, then is_directory, and ends as refused.
  std::error_code ec;
  std::filesystem::path p = core::path_from_utf8(path_text);
  // Links and ".." are resolved first, so a path can only pass by where it really leads.
  std::filesystem::path real = std::filesystem::canonical(p, ec);
  if (!ec) {
    // The base is resolved too, or a link on the way to the app-data folder would make its own
    // files look foreign. The weak form also works when the folder does not exist yet.
    std::filesystem::path base = std::filesystem::weakly_canonical(app_data, ec);
    if (!ec && core::path_begins_with(real, base)) return true;
  }
  // The second way in, for places outside app data: the path itself must be a folder that
  // is_live_editor_dir accepts, so a file inside such a folder is refused.
  return std::filesystem::is_directory(p, ec) && is_live_editor_dir(p);
}

bool open_url_allowed(std::string_view url) {
  if (url.find('"') != std::string_view::npos || has_control_character(url)) return false;
  std::string root = fmt::format("https://{}", kSiteHost);
  if (url == root) return true;
  // The character after the host must be a slash, or a longer host name that merely begins with
  // kSiteHost would pass. A port or query straight after the host is refused as well. The size
  // test comes first to keep the index in range.
  if (url.size() > root.size() && url.substr(0, root.size()) == root && url[root.size()] == '/') return true;
  // The community page must match in full: a longer path or an added slash is refused.
  return url == kCommunityUrl;
}

}  // namespace vnk::app
