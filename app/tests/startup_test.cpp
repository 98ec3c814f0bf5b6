/*
 * Checks the way from launch to a usable window and out again: fault reports, pack folders,
 * environment switches, state files, setup, the tray menu and closing. Tests that write files do
 * so under a ScopedAppFolders, and several read the error log back from there. Window and exit
 * requests go to a RecordingShell, whose log, windows and exit codes are then compared. The test
 * that runs app_setup takes its application from setup_parts, because the threads setup starts
 * outlive the test. The window rule tests build an App on the stack, over a state, shell and
 * machine declared before it so that they outlive it.
 */
#include <gtest/gtest.h>

#include "fake_machine.hpp"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <thread>

#include "program/app_state.hpp"
#include "program/error_log.hpp"
#include "fake_environment.hpp"
#include "fake_machine.hpp"
#include "packs/packs.hpp"
#include "program/settings.hpp"
#include "program/setup.hpp"
#include "setup_parts.hpp"
#include "program/self_test.hpp"
#include "program/startup.hpp"
#include "support/recording_shell.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/state_file.hpp"
#include "vnk/core/thread.hpp"
#include "overlay/window_rules.hpp"

using namespace vnk;
using namespace vnk::app;

// The replaced message box and exit only record what they are given, so the test carries on past a
// fault that ends with code 101. Both main-thread panics reach report_fault, but only the first
// may leave a box and an exit code.
TEST(FaultHook, MainThreadFaultIsShownOnceAndEndsWith101) {
  fixtures::ScopedAppFolders env;
  fixtures::RecordingShell shell;
  std::vector<int> exits;
  set_message_box_provider([&](std::string_view text, unsigned) {
    shell.boxes.emplace_back(text);
    return shell::kIdOk;
  });
  set_fault_exit([&](int code) { exits.push_back(code); });
  install_panic_hook(env.folders());
  // Has to come before the first panic: the marked thread is the one whose faults appear as [main]
  // in the log and are shown in a box.
  core::mark_main_thread();
  try {
    core::panic("line one\r\nline two");
  } catch (...) {
    core::report_fault(std::current_exception());
  }
  try {
    core::panic("second");
  } catch (...) {
    core::report_fault(std::current_exception());
  }
  // A named background thread only logs.
  auto t = core::spawn_thread(std::string("fc-gamepad"), core::kDefaultThreadStack, [] { core::panic("pad"); });
  // Without the join, the thread's line might not be in the log yet when it is read below.
  t->join();
  core::set_fault_hook(nullptr);
  // The provider holds a reference to shell, so it is taken out before shell goes out of scope.
  set_message_box_provider(nullptr);

  EXPECT_EQ(exits, std::vector<int>{101});
  ASSERT_EQ(shell.boxes.size(), 1u);
  const std::string& box = shell.boxes[0];
  EXPECT_TRUE(box.starts_with("Vantora gặp lỗi và phải đóng.\n\nHãy chụp hộp thoại này gửi cho Vantora:\npanicked at app/tests/startup_test.cpp:"));
  // The box keeps the message's own line break, while the log puts a fault on one line. There \r
  // and \n each become a space, which is why the log check below expects two spaces between "line
  // one" and "line two".
  EXPECT_NE(box.find(":\nline one\r\nline two\n\nNhật ký lỗi: " + error_log_path(env.folders()).string()), std::string::npos) << box;
  std::string log = *core::read_file(error_log_path(env.folders()));
  EXPECT_NE(log.find("[main] panicked at app/tests/startup_test.cpp:"), std::string::npos);
  EXPECT_NE(log.find(": line one  line two\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[fc-gamepad] panicked at "), std::string::npos);
  EXPECT_EQ(fault_log_line("?", "a\rb\nc"), "[?] a b c");
}

TEST(Startup, PackCandidatesInOrder) {
  platform::FakeEnvironment env;
  env.set("VNK_PACK", "");
  auto c = pack_dir_candidates(std::string("--thu-bat-buoc"), env);
  // The order is the argument, then VNK_PACK, then the folder of the running executable. The
  // argument is taken as it stands, even when it looks like a switch. With no argument and no
  // variable, only the executable's folder remains, hence the size of 1 at the end.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "--thu-bat-buoc");
  EXPECT_EQ(c[1], "");  // an empty VNK_PACK still counts
  EXPECT_EQ(c[2], std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
  env.vars.clear();
  EXPECT_EQ(pack_dir_candidates(std::nullopt, env).size(), 1u);
}

// The shell reads no environment: what it is asked comes from the start's variables, read here.
TEST(Startup, HostSwitchesFromTheEnvironment) {
  struct Case {
    const char* label;
    std::map<std::string, std::string, std::less<>> vars;
    shell::HostSwitches want;
  };
  // Either display variable alone sets display, and an empty one does not. A host name is passed
  // through without being checked here, so "other" comes back as "other", while the web console is
  // on for exactly "1" and stays off for "yes".
  const Case cases[] = {
      {"nothing set", {}, {}},
      {"empty values count as unset",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"VNK_COMMAND_LOG", ""}, {"VNK_DIALOG_ANSWERS", ""}},
       {}},
      {"an X display", {{"DISPLAY", ":0"}}, {.display = true}},
      {"a Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, {.display = true}},
      {"the host named as given", {{"VNK_SHELL", "http"}, {"DISPLAY", ":0"}}, {.shell = "http", .display = true}},
      {"an unknown host kept", {{"VNK_SHELL", "other"}}, {.shell = "other"}},
      {"the logs and the dialogs",
       {{"VNK_COMMAND_LOG", "/tmp/log"}, {"VNK_WEB_CONSOLE", "1"}, {"VNK_DIALOG_ANSWERS", "/tmp/đáp.json"}},
       {.command_log = "/tmp/log", .web_console = true, .dialog_answers = "/tmp/đáp.json"}},
      {"the console only for 1", {{"VNK_WEB_CONSOLE", "yes"}}, {}},
  };
  for (const Case& c : cases) {
    platform::FakeEnvironment env;
    env.vars = c.vars;
    const shell::HostSwitches got = host_switches(env);
    EXPECT_EQ(got.shell, c.want.shell) << c.label;
    EXPECT_EQ(got.display, c.want.display) << c.label;
    EXPECT_EQ(got.command_log, c.want.command_log) << c.label;
    EXPECT_EQ(got.web_console, c.want.web_console) << c.label;
    EXPECT_EQ(got.dialog_answers, c.want.dialog_answers) << c.label;
  }
}

// packs.json exists in both folders and settings.json only in the old one, so a single call shows
// both outcomes: the missing file is brought over, and the existing one keeps its new content.
TEST(Startup, CarryOverNeverOverwrites) {
  fixtures::ScopedAppFolders env;
  auto old_dir = env.root() / "Vantora";
  std::filesystem::create_directories(old_dir);
  ASSERT_TRUE(core::write_file(old_dir / "settings.json", R"({"theme":"dark"})"));
  ASSERT_TRUE(core::write_file(old_dir / "packs.json", "old packs"));
  std::filesystem::create_directories(env.app_data());
  ASSERT_TRUE(core::write_file(env.app_data() / "packs.json", "new packs"));
  carry_over_old_files(env.folders());
  EXPECT_EQ(*core::read_file(env.app_data() / "settings.json"), R"({"theme":"dark"})");
  EXPECT_EQ(*core::read_file(env.app_data() / "packs.json"), "new packs");
  EXPECT_EQ(*core::read_file(old_dir / "packs.json"), "old packs");
  // Loading through the normal path shows that the carried file is used as the settings, not
  // merely present. This is why the carry-over has to run before load_settings.
  EXPECT_EQ(load_settings(env.folders())->settings.get().theme, "dark");
}

TEST(Startup, StateFilesThatAreNoPlainFilesAreSetAsideWithoutWaiting) {
  // A FIFO (nobody writes to it), a link to an endless device and a file over the bound: the
  // start neither waits on them nor reads them whole; each is kept as <name>.bad and logged.
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    // Returns void because the ASSERT macros inside the lambdas need it. A failed one leaves only
    // the lambda, not the test.
    std::function<void(const fs::path&)> make;
    fs::file_type kept;
  } cases[] = {
      {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, fs::file_type::symlink},
      {"oversized", [](const fs::path& f) { ASSERT_TRUE(core::write_file(f, std::string(core::kStateFileLimit + 1, ' '))); },
       fs::file_type::regular},
  };
  for (const Case& c : cases) {
    fixtures::ScopedAppFolders env;
    fs::create_directories(env.app_data());
    for (const char* name : {"settings.json", "packs.json"}) c.make(env.app_data() / name);

    // Both calls come before the folder is inspected, since the checks below cover settings.json
    // and packs.json together. Default settings and no pack are the expected fallback, not an
    // error.
    auto state = load_settings(env.folders());
    EXPECT_EQ(state->settings.get(), settings_default()) << c.what;
    EXPECT_EQ(startup_pack(*state, nullptr), nullptr) << c.what;
    // A missing log becomes empty text, so the searches below fail with their label instead of
    // reading an empty optional.
    const std::string log = core::read_file(error_log_path(env.folders())).value_or("");
    for (const char* name : {"settings.json", "packs.json"}) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(env.app_data() / name))) << c.what << " " << name;
      // symlink_status looks at the link itself. Following it would report the type of /dev/zero
      // and hide whether the link was what got renamed.
      EXPECT_EQ(fs::symlink_status(env.app_data() / (std::string(name) + ".bad")).type(), c.kept) << c.what << " " << name;
      EXPECT_NE(log.find((env.app_data() / (std::string(name) + ".bad")).string()), std::string::npos) << c.what << " " << name;
    }
  }
}

// A switch counts only with enough arguments after it: --tu-kiem needs a result path,
// --thu-bat-buoc a path and an endpoint. Names must match in full, so --thu-lop-phu is not taken
// for the longer --thu-lop-phu-du-lieu.
TEST(Startup, SelfTestSelection) {
  using V = std::vector<std::string>;
  EXPECT_EQ(selected_self_test(V{"p", "--tu-kiem", "out.json"}), "--tu-kiem");
  EXPECT_EQ(selected_self_test(V{"p", "--tu-kiem"}), std::nullopt);
  EXPECT_EQ(selected_self_test(V{"p", "--thu-bat-buoc", "out.json"}), std::nullopt);
  EXPECT_EQ(selected_self_test(V{"p", "--thu-bat-buoc", "out.json", "http://127.0.0.1:1"}), "--thu-bat-buoc");
  EXPECT_EQ(selected_self_test(V{"p", "--thu-lop-phu", "x"}), std::nullopt);
}

// Results are in logical pixels. At scale 1.5, a 1920x1080 monitor is 1280x720 and a 1770x1140
// window is 1180x760, which is trimmed to 1177x630. The row with scale 0.5 gives the same answer
// for a 1280x720 monitor, so a scale below 1 does not enlarge it. No value means that the window
// already fits. The last two rows show the floor of 640x420: a width of 500 is raised to 640 even
// as the height is cut.
TEST(Setup, MainWindowFit) {
  struct Case {
    shell::Monitor m;
    int w, h;
    std::optional<std::pair<int, int>> want;
  } cases[] = {
      {{0, 0, 1366, 768, 1.0}, 1180, 760, std::pair{1180, 674}},
      {{0, 0, 1920, 1080, 1.5}, 1770, 1140, std::pair{1177, 630}},
      {{0, 0, 1920, 1080, 1.0}, 1180, 760, std::nullopt},
      {{0, 0, 1280, 720, 0.5}, 1280, 720, std::pair{1177, 630}},
      {{0, 0, 640, 480, 1.0}, 1000, 900, std::pair{640, 420}},
      {{0, 0, 1366, 768, 1.0}, 500, 760, std::pair{640, 674}},
  };
  for (const auto& c : cases) {
    auto r = fit_main_window(c.m, c.w, c.h);
    ASSERT_EQ(r.has_value(), c.want.has_value()) << c.m.width;
    if (r) {
      EXPECT_EQ(std::pair(r->width, r->height), *c.want) << c.m.width;
    }
  }
}

TEST(Setup, TrayFailureIsLoggedAndMenuActs) {
  fixtures::ScopedAppFolders env;
  fixtures::SetupParts& parts = fixtures::setup_parts(env.folders());
  fixtures::RecordingShell& shell = parts.shell;
  // The tray error, window and monitor are set before app_setup because it acts on them. A tray
  // that cannot be made is logged and setup goes on to size the window: 1180x760 on a 1366x768
  // monitor becomes 1180x674.
  shell.tray_error = "no tray host";
  shell.windows["main"] = {true, 1180, 760};
  shell.monitor = shell::Monitor{0, 0, 1366, 768, 1.0};
  App& app = parts.app;
  AppConfig config = build_context(SiteConfig{});
  app_setup(app, config, false);
  EXPECT_NE(core::read_file(error_log_path(env.folders()))->find("Không tạo được biểu tượng khay: no tray host"), std::string::npos);
  EXPECT_NE(std::find(shell.log.begin(), shell.log.end(), "size main 1180x674"), shell.log.end());

  shell.tray_error.reset();
  // Drops what setup recorded, so the next checks see only what the menu did. An unknown item must
  // leave the log empty.
  shell.log.clear();
  on_tray_menu(app, config, "other");
  EXPECT_TRUE(shell.log.empty());
  on_tray_menu(app, config, "open");
  EXPECT_EQ(shell.log, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
  on_tray_menu(app, config, "quit");
  EXPECT_EQ(shell.exit_codes, std::vector<int>{0});
}

TEST(WindowRules, CloseDuringImportCancelsAndExitsAfterIt) {
  fixtures::ScopedAppFolders env;
  AppState state{env.folders()};
  fixtures::RecordingShell shell;
  shell.windows["main"] = {};
  shell.windows["overlay"] = {};
  platform::FakeMachine fake;
  const platform::Machine machine = fake.machine();
  App app{state, shell, Services{.machine = &machine}};

  // With no import running the close goes through untouched. This is the baseline for the second
  // event, which differs in the import flag and the window.
  shell::WindowEvent idle{"main", shell::WindowEventKind::CloseRequested};
  on_close_requested(app, idle);
  EXPECT_FALSE(idle.prevent_close);

  state.import_running = true;
  shell::WindowEvent ev{"overlay", shell::WindowEventKind::CloseRequested};
  on_close_requested(app, ev);
  EXPECT_TRUE(ev.prevent_close);
  // The close turns into a request: the import is told to cancel and the exit is put off until it
  // ends. Meanwhile the overlay is hidden, the main window stays visible and no exit code is
  // recorded.
  EXPECT_TRUE(state.import_cancel && state.exit_after_import);
  EXPECT_FALSE(shell.window_visible("overlay"));
  EXPECT_TRUE(shell.window_visible("main"));
  EXPECT_TRUE(shell.exit_codes.empty());

  // Tray quit during an import hides nothing and waits too.
  tray_quit(app);
  EXPECT_TRUE(shell.exit_codes.empty());
  // Once the flag is down, the same tray call exits with code 0, so it was the running import
  // alone that held it back.
  state.import_running = false;
  tray_quit(app);
  EXPECT_EQ(shell.exit_codes, std::vector<int>{0});
}

TEST(WindowRules, ShowMainWindowRebuildsAMissingWindow) {
  fixtures::ScopedAppFolders env;
  AppState state{env.folders()};
  fixtures::RecordingShell shell;
  platform::FakeMachine fake;
  const platform::Machine machine = fake.machine();
  App app{state, shell, Services{.machine = &machine}};
  AppConfig config = build_context(SiteConfig{});
  show_main_window(app, config);
  // Waiting keeps the test from relying on the window being there as soon as show_main_window
  // returns.
  ASSERT_TRUE(shell.wait_for([&] { return shell.windows.count("main") > 0; }));
  // A second rebuild finds the label taken and logs it.
  recreate_main_window(app, config);
  EXPECT_NE(core::read_file(error_log_path(env.folders()))->find("Không tạo lại được cửa sổ chính: "), std::string::npos);
}
