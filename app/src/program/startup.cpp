#include "program/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "program/app.hpp"
#include "program/app_config.hpp"
#include "program/background.hpp"
#include "program/build_info.hpp"
#include "program/commands.hpp"
#include "program/error_log.hpp"
#include "images/image_scheme.hpp"
#include "packs/le_pick.hpp"
#include "update/own_program.hpp"
#include "overlay/overlay_apply.hpp"
#include "packs/pack_registry.hpp"
#include "program/program_machine.hpp"
#include "packs/packs.hpp"
#include "program/self_test.hpp"
#include "program/settings.hpp"
#include "program/setup.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/shell/host.hpp"
#include "vnk/shell/single_instance.hpp"
#include "overlay/window_rules.hpp"

namespace vnk::app {
namespace {

constexpr std::string_view kWebViewDownload = "https://developer.microsoft.com/microsoft-edge/webview2/";

std::optional<std::filesystem::path> program_dir() {
  auto exe = own_executable();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path();
}

void start_live_editor_search(AppState& state, const platform::Machine& machine) {
  auto packs = collect_packs(state);
  {
    std::lock_guard l(state.le_scan->m);
    if (state.le_scan->scan.running || state.le_scan->scan.done) return;
    state.le_scan->scan.running = true;
  }
  auto scan = state.le_scan;
  auto lock = state.le_scan_lock;
  auto t = core::spawn_thread(std::nullopt, core::kDefaultThreadStack,
                              [scan, lock, packs, &machine] { detect_live_editors(scan, lock, packs, machine); });
  if (!t) core::panic("failed to spawn thread");
}

// The host of this start. On Linux the desktop host is a module loaded only when a window is
// wanted; when it is missing or broken the interface is served on the loopback address, as
// without a display, and the error log says why.
std::unique_ptr<shell::Host> make_host([[maybe_unused]] const platform::ProgramFolders& folders,
                                       const shell::HostSwitches& switches) {
#ifdef _WIN32
  return shell::make_default_host(switches);
#else
  shell::HostChoice choice = shell::choose_host(switches);
  if (!choice.problem.empty()) {
    log_error_line(folders, choice.problem);
    std::fprintf(stderr, "%s\n", choice.problem.c_str());
  }
  return std::move(choice.host);
#endif
}

// Logs the missing web engine and offers the download page in a Yes/No box.
void offer_web_engine_download(const platform::ProgramFolders& folders, std::string_view error) {
  log_error_line(folders, fmt::format("Không thấy WebView2: {}", error));
  int answer = show_message_box(
      "Máy này thiếu Microsoft Edge WebView2 nên Vantora chưa mở được.\n\n"
      "Bấm Yes để tải WebView2 từ Microsoft. Cài xong thì mở lại Vantora.",
      shell::kMbYesNo | shell::kMbIconError);
  if (answer != shell::kIdYes) return;
  platform::StartRequest req;
  req.program = "explorer.exe";
  req.args = {std::string(kWebViewDownload)};
  (void)platform::system_command_starter().start(req);
}

}  // namespace

shell::HostSwitches host_switches(const platform::Environment& env) {
  const auto set = [&env](const char* name) { return env.get(name).value_or(std::string()); };
  shell::HostSwitches s;
  s.shell = set("VNK_SHELL");
  s.display = !set("DISPLAY").empty() || !set("WAYLAND_DISPLAY").empty();
  s.command_log = set("VNK_COMMAND_LOG");
  s.web_console = set("VNK_WEB_CONSOLE") == "1";
  s.dialog_answers = set("VNK_DIALOG_ANSWERS");
  return s;
}

std::vector<std::string> pack_dir_candidates(const std::optional<std::string>& given, const platform::Environment& env) {
  std::vector<std::string> out;
  if (given) out.push_back(*given);
  if (auto pack = env.get("VNK_PACK")) out.push_back(std::move(*pack));
  if (auto dir = program_dir()) out.push_back(core::path_text(*dir));
  return out;
}

PackPtr find_pack_dir(const std::optional<std::string>& given, const platform::Environment& env) {
  for (const auto& c : pack_dir_candidates(given, env))
    if (auto pack = open_pack_at(c)) return pack;
  return nullptr;
}

void carry_over_old_files(const platform::ProgramFolders& folders) {
  if (!folders.old_app_data) return;
  const std::filesystem::path& old_dir = *folders.old_app_data;
  const std::filesystem::path& dir = folders.app_data;
  for (const std::string_view name : {platform::kSettingsFileName, platform::kPackRegistryFileName}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(old_dir / vnk::core::path_from_utf8(name), ec)) continue;
    // Anything of that name (file, folder, dangling link) counts as present.
    if (std::filesystem::symlink_status(dir / vnk::core::path_from_utf8(name), ec).type() != std::filesystem::file_type::not_found) continue;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::copy_file(old_dir / vnk::core::path_from_utf8(name), dir / vnk::core::path_from_utf8(name), std::filesystem::copy_options::none, ec);
  }
}

void remove_stale_state_temporaries(const platform::ProgramFolders& folders) {
  (void)core::remove_stale_temporaries(settings_path(folders));
  (void)core::remove_stale_temporaries(registry_path(folders));
}

void set_up_allocator() {
#if defined(__GLIBC__)
  // A save's analysis allocates tens of MiB on a few threads: they share two arenas, so that
  // what one thread frees serves the next rather than staying in an arena of its own.
  mallopt(M_ARENA_MAX, 2);
  // What a command frees stays with the process for the next one rather than going back to the
  // system and being faulted in again (a third of a command's time otherwise): blocks up to
  // 32 MiB come from the arenas, whose free tops are handed back only past 64 MiB. The large
  // byte buffers of a save are mapped apart and go back when let go.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

int run_app(const std::vector<std::string>& args) {
  // The machine, and what the start's environment asks of the shell, read once here.
  const ProgramMachine machine;
  const Services services{.machine = &machine.machine()};
  const shell::HostSwitches switches = host_switches(machine.machine().environment);
  const platform::ProgramFolders folders = app_program_folders(services.machine->environment);
  // The fault hook.
  core::mark_main_thread();
  install_panic_hook(folders);
  const std::unique_ptr<shell::Host> host_owner = make_host(folders, switches);
  shell::Host& host = *host_owner;
  set_message_box_provider([&host](std::string_view text, unsigned flags) { return host.message_box(text, flags); });

  // Self-tests.
  if (auto test = selected_self_test(args)) return run_self_test(*test, args, services);

  // The web engine.
  if (auto engine = host.web_engine_version(); !engine) {
    offer_web_engine_download(folders, engine.error());
    return 0;
  }

  bool demo = args.size() >= 2 && args[1] == "--thu-lop-phu";

  // The single-instance guard comes before any file is touched, so a second start changes
  // nothing: it hands its arguments to the running instance and ends.
  std::unique_ptr<shell::SingleInstanceGuard> guard;
  if (!demo) {
    // The working folder as UTF-8 (the wide call on Windows, never the ANSI one).
    std::error_code ec;
    const std::filesystem::path cwd_path = std::filesystem::current_path(ec);
    const std::string cwd = ec ? std::string() : core::path_text(cwd_path);
    auto acquired = shell::SingleInstanceGuard::acquire(folders.app_data, args, cwd);
    if (acquired && acquired->first == shell::SingleInstanceGuard::Outcome::HandedOver) return 0;
    if (acquired) guard = std::move(acquired->second);
  }

  // Older files, state, current pack. Behind the guard no other instance writes the state
  // files, so temporaries of theirs are what a write cut short left.
  carry_over_old_files(folders);
  if (guard) remove_stale_state_temporaries(folders);
  std::unique_ptr<AppState> state = load_settings(folders);
  std::optional<std::string> first = args.size() >= 2 ? std::optional<std::string>(args[1]) : std::nullopt;
  state->current_pack_slot.set(startup_pack(*state, find_pack_dir(first, services.machine->environment)));

  // The Live Editor search.
  start_live_editor_search(*state, *services.machine);

  // The configuration, on a thread with an 8 MiB stack.
  std::optional<AppConfig> config = build_context_on_own_thread(services.site);
  if (!config) return 101;

  // Registrations and the event loop.
  App app{*state, host, services};
  // An installer starts only after the guard is released (one install per process).
  app.exit_cleanup = [&guard] { guard.reset(); };
  App* handle = &app;
  const AppConfig* cfg = &*config;
  if (guard) {
    guard->serve([handle, cfg](std::vector<std::string>, std::string) {
      handle->shell.post_to_main([handle, cfg] { show_main_window(*handle, *cfg); });
    });
  }
  // Only the main window that setup saw gets the main-window handler; one rebuilt later
  // does not.
  auto main_handler = std::make_shared<std::atomic<bool>>(false);
  shell::HostConfig hc;
  hc.product_name = config->product_name;
  hc.app_version = config->version;
  hc.windows = config->windows;
  hc.csp = config->csp;
  hc.data_dir = state->folders.app_data;
  hc.switches = switches;
  hc.on_command = [handle](shell::CommandCall&& call) { return app_invoke_handler(*handle, std::move(call)); };
  hc.on_scheme = [handle](shell::SchemeRequest req, shell::SchemeResponder respond) {
    serve_scheme_request(handle->state.folders, *handle->services.machine, std::move(req), std::move(respond));
  };
  hc.on_window_event = [handle, main_handler](shell::WindowEvent& ev) {
    on_close_requested(*handle, ev);
    on_overlay_windows_event(*handle, ev);
    if (ev.label != "main" || !main_handler->load()) return;
    if (ev.kind == shell::WindowEventKind::Destroyed) main_handler->store(false);
    on_main_window_event(*handle, ev);
  };
  hc.setup = [handle, cfg, demo, main_handler](shell::Shell& shell) {
    app_setup(*handle, *cfg, demo);
    main_handler->store(shell.window_exists("main"));
  };
  int code = host.run(std::move(hc));
  std::fflush(nullptr);
  // Background threads hold the state until the process ends; end it here.
  std::_Exit(code);
}

}  // namespace vnk::app
