/*
 * Drives entries of the command table against an App made of a temporary app folder, a recording
 * shell, a fake command starter and a fake machine. A call goes through argument checks, then
 * gates, then the command body, and comes back as one answer that the tests compare word for word.
 * Later tests look past the answer at what a command left behind: the settings record and file,
 * the overlay state, started programs, the error log. The last test checks the exact bytes of
 * progress events.
 */
#include <gtest/gtest.h>

#include <future>

#include "program/app_state.hpp"
#include "program/commands.hpp"
#include "program/error_log.hpp"
#include "program/events.hpp"
#include "fake_command_starter.hpp"
#include "fake_machine.hpp"
#include "overlay/overlay_state.hpp"
#include "support/recording_shell.hpp"
#include "command_call.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"

using namespace vnk;
using namespace vnk::app;

namespace {

using fixtures::answer_error;
using fixtures::file_text;

// Members are built in the order written: env must exist before state, which takes its folders,
// and app comes last because it is built from state, shell, starter and machine.
struct CommandHarness {
  fixtures::ScopedAppFolders env;
  AppState state{env.folders()};
  fixtures::RecordingShell shell;
  platform::FakeCommandStarter starter;
  platform::FakeMachine fake;
  platform::Machine machine = fake.machine();
  App app{state, shell, Services{&starter, &machine}};

  // Calls a command through the handler and waits for its answer.
  Answer call(const std::string& name, core::Json args = core::Json::object()) {
    return fixtures::call_command(app, name, std::move(args));
  }
  // Dispatches an entry that need not be in the table, so a test can supply its own body; the
  // lookup by name is skipped. The callback shares ownership of the promise, which keeps it alive
  // when the answer comes from another thread, and waiting on the future keeps `entry` in scope
  // until then.
  Answer call_entry(const CommandEntry& entry, core::Json args = core::Json::object()) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto f = p->get_future();
    dispatch_command(app, entry, shell::CommandCall{std::string(entry.name), std::move(args), "main", [p](Answer a) { p->set_value(std::move(a)); }});
    return f.get();
  }
  // Makes an update from 0.1.24 to 0.1.25 pending, which is what the update gate refuses on.
  // GatesRunInOrder also expects these two versions in the update status.
  void pend_update() { state.pending_update.set(UpdateInfo{true, "0.1.24", "0.1.25", std::nullopt, std::nullopt}); }
};


}  // namespace

TEST(CommandTable, HasThe32CommandsWithTheirPlacement) {
  const auto& t = command_table();
  ASSERT_EQ(t.size(), 32u);
  int main_thread = 0;
  // The comparison is a bool, so an entry run on the main thread adds 1. Adding a command or
  // moving one to another thread means changing the 32 or the 16 here.
  for (const auto& c : t) main_thread += c.runs == Runs::MainThread;
  EXPECT_EQ(main_thread, 16);
  // Names match exactly: other letter case finds nothing, and neither does a known name with a
  // letter added.
  EXPECT_EQ(find_command("Get_Settings"), nullptr);
  CommandHarness h;
  EXPECT_EQ(answer_error(h.call("get_settingsx")), "<not handled>");
}

// With an update pending, select_pack and analyze_save would be refused by the update gate, as
// GatesRunInOrder shows. Getting the argument text instead proves that arguments are checked
// first.
TEST(CommandTable, ArgumentErrorsComeBeforeGates) {
  CommandHarness h;
  h.pend_update();
  EXPECT_EQ(answer_error(h.call("launch", {{"mode", "le"}, {"dryRun", "yes"}})),
            "invalid args `dryRun` for command `launch`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(answer_error(h.call("select_pack", core::Json::object())),
            "invalid args `root` for command `select_pack`: command select_pack missing required key root");
  EXPECT_EQ(answer_error(h.call("analyze_save", core::Json::object())),
            "invalid args `path` for command `analyze_save`: command analyze_save missing required key path");
}

// An update is pending and an import is running at the same time, so the text tells which gate
// stopped the command. select_pack meets the update gate; remove_pack, inspect_rar and
// delete_pack_files pass it and stop at the busy gate.
TEST(CommandTable, GatesRunInOrder) {
  CommandHarness h;
  h.pend_update();
  h.state.import_running = true;
  const std::string update(kUpdateRequiredText), busy(kPackBusyText);
  EXPECT_EQ(answer_error(h.call("select_pack", {{"root", "x"}})), update);
  EXPECT_EQ(answer_error(h.call("add_pack_folder", {{"path", "x"}})), update);
  EXPECT_EQ(answer_error(h.call("remove_pack", {{"root", "x"}})), busy);
  EXPECT_EQ(answer_error(h.call("import_rar", {{"path", "a.rar"}, {"destParent", "/d"}})), update);
  EXPECT_EQ(answer_error(h.call("inspect_rar", {{"path", "a.rar"}})), busy);
  EXPECT_EQ(answer_error(h.call("delete_pack_files", {{"root", "/x"}})), busy);
  EXPECT_EQ(answer_error(h.call("analyze_save", {{"path", "x"}})), update);
  // Ungated commands still answer.
  EXPECT_TRUE(h.call("get_update_status").has_value());
  // The absent notes and date are written as null, not left out.
  EXPECT_EQ(*h.call("get_update_status"),
            R"({"available":true,"current":"0.1.24","version":"0.1.25","notes":null,"date":null})");
  // Cancelling has to get through while an import runs, or the running import could not be
  // stopped; the command raises the flag in the state.
  EXPECT_TRUE(h.call("cancel_import").has_value());
  EXPECT_TRUE(h.state.import_cancel.load());
}

TEST(CommandTable, OptionalBooleanArgument) {
  CommandHarness h;
  // Not given (missing or null) passes the argument check; the body answers (a finished search
  // that found nothing, so no new search runs).
  h.state.le_scan->scan.done = true;
  EXPECT_EQ(answer_error(h.call("list_live_editors")), "<ok []>");
  EXPECT_EQ(answer_error(h.call("list_live_editors", {{"rescan", nullptr}})), "<ok []>");
  // A number is not converted to a boolean: 1 is refused, not read as true.
  EXPECT_EQ(answer_error(h.call("list_live_editors", {{"rescan", 1}})),
            "invalid args `rescan` for command `list_live_editors`: invalid type: integer `1`, expected a boolean");
}

TEST(CommandTable, AFaultingBodyBecomesTheErrorAndIsLogged) {
  CommandHarness h;
  // The hook refers to `h`, so it has to be cleared before the harness goes away. Use EXPECT, not
  // ASSERT, until then: a failed ASSERT returns from the test and would leave the hook pointing at
  // a dead object.
  core::set_fault_hook([&h](const core::FaultReport& r) {
    log_error_line(h.env.folders(), fault_log_line(r.thread_name, r.text));
  });
  // The message holds quotes, a line break and non-ASCII letters, because the answer and the log
  // treat them differently. The answer quotes the message and escapes `"` and the line break,
  // while the letters stay as they are.
  CommandEntry task{"boom", Runs::Task, {}, {}, true, {}, [](App&, const core::Json&) -> Answer { core::panic("hỏng \"x\"\n"); }};
  std::string a = answer_error(h.call_entry(task));
  EXPECT_TRUE(a.starts_with("task ")) << a;
  EXPECT_TRUE(a.ends_with(" panicked with message \"hỏng \\\"x\\\"\\n\"")) << a;
  CommandEntry inline_cmd = task;
  inline_cmd.runs = Runs::MainThread;
  // A fault without text ends the answer at " panicked", with no message part after it. This body
  // runs as a main-thread command, so that path has to turn a fault into an answer too.
  inline_cmd.body = [](App&, const core::Json&) -> Answer { throw core::Fault("", std::source_location::current(), false); };
  EXPECT_TRUE(answer_error(h.call_entry(inline_cmd)).ends_with(" panicked"));
  core::set_fault_hook(nullptr);
  auto log = core::read_file(error_log_path(h.env.folders()));
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("[vnk-worker] panicked at "), std::string::npos) << *log;
  // In the log the quotes stay plain and the line break inside the message becomes a space, so one
  // fault stays on one line.
  EXPECT_NE(log->find(": hỏng \"x\" \n"), std::string::npos) << *log;
  EXPECT_NE(log->find("[vnk-worker] panicked at app/tests/commands_test.cpp:"), std::string::npos) << *log;
}

// The stored record is complete and tidied: "PACK" becomes "pack", the unknown key `extra` is
// dropped, and fields not given take their defaults. The answer, get_settings and the file on disk
// must agree on it.
TEST(SettingsCommands, SetSettingsStoresNormalisedRecord) {
  CommandHarness h;
  auto a = h.call("set_settings", {{"settings", {{"theme", "dark"}, {"le_choice", "PACK"}, {"extra", 1}}}});
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, R"({"default_mode":"le","theme":"dark","watch_saves":true,"minimize_to_tray_on_launch":false,"settings_dir":null,"le_choice":"pack","le_custom_dir":null,"overlay":true,"overlay_key":"grave","overlay_pad":"view_menu"})");
  EXPECT_EQ(*h.call("get_settings"), *a);
  EXPECT_EQ(read_settings_file(h.env.folders()).le_choice, "pack");

  // A partial object resets what it leaves out.
  auto b = h.call("set_settings", {{"settings", core::Json::array({"no_le"})}});
  ASSERT_TRUE(b);
  // The first call had set the theme to dark. The one-element array gives no theme, so it falls
  // back to the default instead of keeping the old value.
  EXPECT_EQ(h.state.settings.get().theme, "system");

  EXPECT_EQ(answer_error(h.call("set_settings", {{"settings", "x"}})),
            "invalid args `settings` for command `set_settings`: invalid type: string \"x\", expected struct Settings");
  // A bad field inside the record is reported under the argument's name, `settings`; the field
  // `overlay` is not named.
  EXPECT_EQ(answer_error(h.call("set_settings", {{"settings", {{"overlay", "no"}}}})),
            "invalid args `settings` for command `set_settings`: invalid type: string \"no\", expected a boolean");
}

TEST(SettingsCommands, FailedWriteChangesNothing) {
  CommandHarness h;
  // The app-data folder cannot be created: a file stands in its place.
  ASSERT_TRUE(core::write_file(h.env.app_data(), "not a folder"));
  Settings before = h.state.settings.get();
  auto a = h.call("set_settings", {{"settings", {{"theme", "dark"}, {"overlay", false}}}});
  ASSERT_FALSE(a);
  EXPECT_NE(a.error().find("(os error "), std::string::npos) << a.error();
  EXPECT_EQ(h.state.settings.get(), before);
  // The call asked for the overlay to be off. It is still on, so new settings reach the overlay
  // only once the file has been written.
  auto s = lock_overlay_state();
  EXPECT_TRUE(s->enabled);
}

TEST(SettingsCommands, OverlaySettingsApplyAtOnce) {
  CommandHarness h;
  ASSERT_TRUE(h.call("set_settings", {{"settings", {{"overlay", false}, {"overlay_key", "f8"}, {"overlay_pad", "off"}}}}));
  EXPECT_EQ(*h.call("overlay_state"), R"({"keys":"F8","mode":"hidden","notice":false})");
  {
    // The block releases the overlay state before the next set_settings, which has to change that
    // same state.
    auto s = lock_overlay_state();
    EXPECT_FALSE(s->enabled);
  }
  // The key is off this time, so only the pad buttons appear in `keys`. Ending with the overlay on
  // matters as well: the overlay state does not belong to a harness, and FailedWriteChangesNothing
  // expects it enabled.
  ASSERT_TRUE(h.call("set_settings", {{"settings", {{"overlay", true}, {"overlay_key", "off"}, {"overlay_pad", "l3_r3"}}}}));
  EXPECT_EQ(*h.call("overlay_state"), R"({"keys":"L3 + R3","mode":"hidden","notice":false})");
  auto s = lock_overlay_state();
  EXPECT_TRUE(s->enabled);
}

TEST(RevealAndOpenUrl, PathRules) {
  CommandHarness h;
  auto dir = h.env.app_data();
  std::filesystem::create_directories(dir / "bao_loi");
  ASSERT_TRUE(core::write_file(dir / "bao_loi" / "r.zip", "z"));
  auto le = h.env.root() / "LE";
  std::filesystem::create_directories(le);
  ASSERT_TRUE(core::write_file(le / "Launcher.exe", ""));
  ASSERT_TRUE(core::write_file(le / "FCLiveEditor.DLL", ""));
  // A link inside the app-data folder that leads out of it. A check on the path's text alone would
  // accept what lies behind it.
  std::filesystem::create_symlink(h.env.root(), dir / "escape");

  EXPECT_TRUE(h.call("reveal", {{"path", (dir / "bao_loi" / "r.zip").string()}}));
  // The path is put between quotes in a raw argument string, so a quote inside a path would end it
  // early; `a"b` is among the refused paths below.
  EXPECT_EQ(h.starter.started.back().raw_arguments, "/select,\"" + (dir / "bao_loi" / "r.zip").string() + "\"");
  // The LE folder lies outside app data and may be revealed itself, but Launcher.exe inside it may
  // not, whether named directly, through `..` or through the link.
  EXPECT_TRUE(h.call("reveal", {{"path", le.string()}}));
  const std::string bad = "Đường dẫn không hợp lệ.";
  for (const auto& p : {dir / "missing.txt", le / "Launcher.exe", dir / ".." / "LE" / "Launcher.exe",
                        dir / "escape" / "LE" / "Launcher.exe", std::filesystem::path(dir.string() + "/a\"b")})
    EXPECT_EQ(answer_error(h.call("reveal", {{"path", p.string()}})), bad) << p;
  // Still the two accepted calls: a refused path starts nothing.
  EXPECT_EQ(h.starter.started.size(), 2u);
}

TEST(CommandTable, TextArgumentsHoldingANulAreRefused) {
  // The text checked and the text handed on would differ where a NUL cuts one of them short.
  CommandHarness h;
  auto dir = h.env.app_data();
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(core::write_file(dir / "r.zip", "z"));
  // The length is given because a plain "\0" literal would make an empty string.
  const std::string nul("\0", 1);
  struct Case {
    const char* command;
    const char* key;
    core::Json args;
  } cases[] = {
      {"reveal", "path", {{"path", (dir / "r.zip").string() + nul + "\" & calc"}}},
      {"open_url", "url", {{"url", "https://vantora.vn/" + nul}}},
      {"select_pack", "root", {{"root", "/x" + nul + "y"}}},
      {"import_rar", "destParent", {{"path", "a.rar"}, {"destParent", nul}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer_error(h.call(c.command, c.args)),
              invalid_args_text(c.key, c.command,
                                "invalid value: a string holding a NUL character, expected a string without one"))
        << c.command;
  EXPECT_TRUE(h.starter.started.empty());
  // The path rule refuses the NUL by itself too, without the argument check in front of it.
  EXPECT_FALSE(reveal_allowed((dir / "r.zip").string() + nul, h.env.app_data()));
}

TEST(RevealAndOpenUrl, AddressRules) {
  CommandHarness h;
  const std::string root = "https://vantora.vn";
  const std::string refused = "Chỉ mở được trang vantora.vn hoặc nhóm Facebook Vantora.";
  for (const std::string& ok : {root, root + "/", root + "/mods?x=1", std::string("https://www.facebook.com/groups/vantora")})
    EXPECT_TRUE(h.call("open_url", {{"url", ok}})) << ok;
  // Matching the start of the address is not enough: `.evil.com` or `x` after the root names
  // another host, so the root must end there or go on with `/`. Quotes and control characters are
  // refused as well, including DEL and U+0085, which is two bytes in UTF-8.
  for (const std::string& no : {std::string("https://VANTORA.vn"), root + "x", root + ".evil.com", root + "/\"x",
                                std::string("http://vantora.vn"), root + "/a\nb", root + "/\t", root + "/\x7f",
                                root + "/\xc2\x85", root + "/\x1b[0m"})
    EXPECT_EQ(answer_error(h.call("open_url", {{"url", no}})), refused) << no;
  EXPECT_EQ(h.starter.started.back().args, std::vector<std::string>{"https://www.facebook.com/groups/vantora"});
}

TEST(ProgressEvents, PayloadBytes) {
  // The largest 64-bit count must come out digit for digit; passing through a double would round
  // it.
  EXPECT_EQ(import_progress_payload(0, UINT64_MAX, "Main/mm/a.fifamod"),
            "{\"done_bytes\":0,\"total_bytes\":18446744073709551615,\"current_file\":\"Main/mm/a.fifamod\"}");
  fixtures::RecordingShell shell;
  emit_import_progress(shell, 5, 10, "x");
  ASSERT_EQ(shell.events.size(), 1u);
  EXPECT_EQ(shell.events[0].name, "import-progress");
  emit_launch_step(shell, {"mods", "", launch::StepStatus::Warn, "a\"b\\c\nd\te\x01 Đã xong"});
  ASSERT_EQ(shell.events.size(), 2u);
  EXPECT_EQ(shell.events[1].name, "launch-step");
  EXPECT_EQ(shell.events[1].payload,
            "{\"id\":\"mods\",\"title\":\"\",\"status\":\"warn\",\"detail\":\"a\\\"b\\\\c\\nd\\te\\u0001 Đã xong\"}");
}
