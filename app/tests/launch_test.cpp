/*
 * Runs the launch and collect_report commands in process against a fake machine and a recording
 * shell, then runs launch again through the built program over its loopback port. A shared harness
 * writes a pack tree into a scratch folder, makes it the current pack, sends commands by name and
 * parses the answers. The launch tests compare the JSON report with what the run left behind: step
 * events, started programs, linked mods and window visibility. What gates a command, a pending
 * update or a missing pack, is set on the app state just before the call. The program test needs
 * sh and named pipes.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_parts.hpp"
#include "program/app_state.hpp"
#include "command_call.hpp"
#include "program/commands.hpp"
#include "program/error_log.hpp"
#include "program/events.hpp"
#include "fake_command_starter.hpp"
#include "fake_machine.hpp"
#include "history/history_file.hpp"
#include "packs/launch.hpp"
#include "packs/packs.hpp"
#include "program/settings.hpp"
#include "support/game_tree.hpp"
#include "support/loopback_program.hpp"
#include "support/mods_fixtures.hpp"
#include "support/read_pipe.hpp"
#include "support/recording_shell.hpp"
#include "support/synthetic_save.hpp"
#include "test_env.hpp"
#include "update/update.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/time.hpp"
#include "vnk/save/embedded.hpp"

using namespace vnk;
using namespace vnk::app;
namespace fs = std::filesystem;

namespace {

using fixtures::answer_error;

// A sleeper that holds the launch in its wait after Live Editor until the test lets it go.
class HeldSleeper final : public platform::Sleeper {
 public:
  // The requested time is ignored; the sleep lasts until release(). One object serves one sleep,
  // because a second set_value() or get_future() on the same promise throws std::future_error.
  void sleep_for(std::chrono::milliseconds) override {
    entered_.set_value();
    released_.get_future().wait();
  }
  void wait_entered() { entered_future_.wait(); }
  void release() { released_.set_value(); }

 private:
  std::promise<void> entered_;
  // Must stay below entered_, since members are initialized in declaration order and this one
  // takes its future from that promise.
  std::shared_future<void> entered_future_ = entered_.get_future().share();
  std::promise<void> released_;
};

// A nested FC 27 pack with Live Editor, one squad file and one mod, selected as the current
// pack; Live Editor's data folder lies in the test's folder.
struct LaunchHarness : fixtures::AppParts {
  // Declared before app, which keeps its address, so the starter is still alive while app is
  // destroyed.
  platform::FakeCommandStarter starter;
  App app{state, shell, Services{&starter, &machine}};
  fs::path root = dir / "VN Pack";
  fs::path main_dir, mm, le_data = dir / "le_data";

  LaunchHarness() {
    test::PackTree t;
    t.ma_goi = "P1";
    t.live_editor = true;
    t.squads = {"squads_a"};
    t.mm_files["profile_goc_cua_bo.json"] = test::profile_json("FC27", {"a.fifamod"});
    t.mm_files["FIFA Mod Manager.json"] = test::profile_json("FC27", {"a.fifamod"});
    main_dir = test::write_pack_tree(root, t);
    mm = main_dir / "mm";
    // The folder P1 matches ma_goi above, and the file name matches the one mod both profiles
    // list. A real run is expected to make this file reachable under Mods/FC27.
    test::write_bytes(mm / "mod_cua_bo" / "P1" / "a.fifamod", "AAAA");
    fake.environment.set("LOCALAPPDATA", env.root().string());
    fake.environment.set("USERNAME", "Minh");
    // Sends Live Editor's data into the scratch folder. A real run must write le_config.json
    // there, and the dry-run snapshot covers the same folder, so a stray write would show up.
    fake.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 27", "Data Dir", le_data.string());
    state.current_pack_slot.set(open_pack_at(root.string()));
    shell.create_window(shell::WindowSpec{"main"});
  }
  Answer call(const std::string& name, core::Json args) { return fixtures::call_command(app, name, std::move(args)); }
  // A refused command marks the test as failed but does not stop it. The caller then gets a null
  // Json, as it does for an answer that does not parse, so code that indexes deep into the result
  // should check its size first.
  core::Json ok(const std::string& name, core::Json args) {
    auto a = call(name, std::move(args));
    EXPECT_TRUE(a.has_value()) << name << ": " << (a ? "" : a.error());
    return a ? core::parse_json_strict(*a).value_or(core::Json()) : core::Json();
  }
  core::Json launch(std::string mode, bool dry_run) { return ok("launch", {{"mode", mode}, {"dryRun", dry_run}}); }
  std::vector<std::string> step_events() {
    std::vector<std::string> out;
    for (const auto& e : shell.events)
      if (e.name == "launch-step") out.push_back(e.payload);
    return out;
  }
  void minimize_on_launch(bool on) {
    // Changes a copy and stores it whole, which leaves the other settings as they were.
    Settings s = state.settings.get();
    s.minimize_to_tray_on_launch = on;
    state.settings.set(s);
  }
};

TEST(LaunchCommand, DryRunAnswersNineStepsAndEmitsThemInOrder) {
  LaunchHarness h;
  h.minimize_on_launch(true);
  // Taken after the harness has built the pack, so a difference later can come only from the
  // command itself.
  const auto before = test::tree_snapshot(h.dir.path());
  core::Json report = h.launch("le", true);
  EXPECT_EQ(test::tree_snapshot(h.dir.path()), before);
  ASSERT_EQ(report["steps"].size(), 9u);
  EXPECT_EQ(report["launched"], core::Json::array());
  // The events are rebuilt from the report, so the two must agree in number, order and text. The
  // ordered object matters: payloads are compared as strings, with the keys in the order id,
  // title, status, detail.
  std::vector<std::string> expected;
  for (const auto& s : report["steps"])
    expected.push_back(
        core::json_compact(core::OrderedJson{{"id", s["id"]}, {"title", s["title"]}, {"status", s["status"]}, {"detail", s["detail"]}}));
  EXPECT_EQ(h.step_events(), expected);
  EXPECT_TRUE(h.step_events().front().starts_with(R"({"id":"guard","title":)"));
  // Index 7 is the eighth step, which starts Live Editor. Its text must name the launcher's own
  // folder as the working folder and announce the wait that follows.
  EXPECT_EQ(report["steps"][7]["detail"], "Dry-run: sẽ mở \"" + (h.main_dir / "le" / "Launcher.exe").string() +
                                              "\" tại thư mục \"" + (h.main_dir / "le").string() + "\" và chờ 2 giây.");
  // Minimizing is switched on in this test, so a window that is still visible shows that the dry
  // run itself held it back.
  EXPECT_TRUE(h.fake.programs.started().empty());
  EXPECT_TRUE(h.shell.window_visible("main"));
}

TEST(LaunchCommand, RealRunStartsBothAndHidesTheWindowWhenAsked) {
  LaunchHarness h;
  h.minimize_on_launch(true);
  core::Json report = h.launch("le", false);
  const fs::path launcher = h.main_dir / "le" / "Launcher.exe", exe = h.mm / "FIFA Mod Manager.exe";
  // The order counts: Live Editor is started before the Mod Manager.
  EXPECT_EQ(report["launched"], core::Json::array({launcher.string(), exe.string()}));
  // fs::equivalent is true when both paths lead to the same file on disk, so a link passes and a
  // copy with equal bytes fails.
  EXPECT_TRUE(fs::equivalent(h.mm / "Mods" / "FC27" / "a.fifamod", h.mm / "mod_cua_bo" / "P1" / "a.fifamod"));
  EXPECT_TRUE(fs::exists(h.le_data / "le_config.json"));
  EXPECT_EQ(h.step_events().size(), 9u);
  EXPECT_FALSE(h.shell.window_visible("main"));
  EXPECT_EQ(std::string(report.dump()).substr(0, 12), R"({"launched":)");
}

TEST(LaunchCommand, WindowStaysWhenNotAskedOrWhenAStepFailed) {
  {
    LaunchHarness h;
    core::Json report = h.launch("no_le", false);
    EXPECT_EQ(report["launched"], core::Json::array({(h.mm / "FIFA Mod Manager.exe").string()}));
    // Without Live Editor the step at index 6 still has its place in the report, marked as
    // skipped, so the indexes of later steps do not shift.
    EXPECT_EQ(report["steps"][6]["status"], "skipped");
    EXPECT_TRUE(h.shell.window_visible("main"));
  }
  {
    LaunchHarness h;
    h.minimize_on_launch(true);
    // The failure is keyed by program path, so Live Editor still starts and the Mod Manager does
    // not. The command answers with a report rather than an error: one program launched, index 8
    // marked as an error, and the window left open for the user to read it.
    h.fake.programs.failures[h.mm / "FIFA Mod Manager.exe"] =
        platform::StartFailure{platform::StartFailure::Kind::System, 0, "Access is denied."};
    core::Json report = h.launch("LE", false);  // any mode but no_le opens Live Editor
    EXPECT_EQ(report["launched"].size(), 1u);
    EXPECT_EQ(report["steps"][8]["status"], "error");
    EXPECT_TRUE(h.shell.window_visible("main"));
  }
}

TEST(LaunchCommand, GatesNoPackAndASecondLaunch) {
  LaunchHarness h;
  // A pack is still selected here, so the refusal can come only from the update. It is cleared
  // before the pack is taken away, which tests the two gates one at a time.
  h.state.pending_update.set(UpdateInfo{true, "0.1.24", "0.1.25", std::nullopt, std::nullopt});
  EXPECT_EQ(answer_error(h.call("launch", {{"mode", "le"}, {"dryRun", false}})), kUpdateRequiredText);
  h.state.pending_update.set(std::nullopt);
  h.state.current_pack_slot.set(nullptr);
  EXPECT_EQ(answer_error(h.call("launch", {{"mode", "le"}, {"dryRun", true}})), "Không tìm thấy bản Mod.");
  // Both refusals came before the first step: no event was sent and no program started.
  EXPECT_TRUE(h.step_events().empty());
  EXPECT_TRUE(h.fake.programs.started().empty());

  // While one launch waits after starting Live Editor, another is refused.
  h.state.current_pack_slot.set(open_pack_at(h.root.string()));
  HeldSleeper held;
  const platform::Machine held_machine = platform::changed_machine(h.machine, {.sleeper = &held});
  h.app.services.machine = &held_machine;
  // Declared after held and held_machine on purpose. The destructor of a std::async future waits
  // for its task, and reverse destruction order keeps both objects alive until then.
  std::future<Answer> first =
      std::async(std::launch::async, [&] { return h.call("launch", {{"mode", "le"}, {"dryRun", false}}); });
  // Without this wait the second call could arrive before the first launch is under way, and would
  // then not be refused.
  held.wait_entered();
  // A dry run is refused as well, even though it would start nothing.
  EXPECT_EQ(answer_error(h.call("launch", {{"mode", "no_le"}, {"dryRun", true}})), kLaunchRunningText);
  held.release();
  EXPECT_TRUE(first.get().has_value());
  // The first launch has given up its claim by now. The machine still has the used sleeper, so
  // this call must not sleep again; no_le with a dry run fits that.
  EXPECT_TRUE(h.call("launch", {{"mode", "no_le"}, {"dryRun", true}}).has_value());
}

TEST(CollectReport, WritesTheArchiveWithTheErrorLogTail) {
  LaunchHarness h;
  // The added seconds are 19 * 3600 + 5 * 60 + 9 = 68709 after midnight, which is 19:05:09 and
  // gives the last six digits, 190509, of the archive name below.
  h.fake.clock.set_wall(std::chrono::system_clock::time_point(
      std::chrono::seconds(core::days_from_civil(2026, 12, 15) * 86400 + 19 * 3600 + 5 * 60 + 9)));
  // The user name is planted in two places that reach the archive by different ways: the app's
  // error log is appended to the note, and the Mod Manager log becomes an entry of its own.
  test::write_bytes(error_log_path(h.env.folders()), "[main] C:\\Users\\Minh\\x failed\r\n");
  test::write_bytes(h.mm / "Logs" / "mm.log", "opened C:\\Users\\Minh\\Desktop\\pack\r\n");
  core::Json answer = h.ok("collect_report", {{"note", "Lỗi"}});
  const fs::path zip = h.env.app_data() / "bao_loi" / "VNK_bao_loi_20261215190509.zip";
  EXPECT_EQ(answer["zip_path"], zip.string());
  std::vector<std::string> keys;
  for (auto& [k, v] : answer.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"dropped_logs", "files", "total_size", "zip_path"}));
  EXPECT_EQ(answer["files"][0]["name"], "info.json");
  // The size is counted in bytes from the exact text expected: the note, a blank line, the
  // heading, then the log tail with the user name masked and its last line break dropped.
  EXPECT_EQ(answer["files"][1], (core::Json{{"name", "ghi_chu.txt"}, {"size", std::string("Lỗi\r\n\r\n--- Nhật ký lỗi của app ---\r\n[main] C:\\Users\\<user>\\x failed").size()}}));
  EXPECT_EQ(answer["files"].back()["name"], "mm/Logs/mm.log");
  // This is the size of the archive on disk, not the sum of its entries.
  EXPECT_EQ(answer["total_size"], fs::file_size(zip));
  EXPECT_EQ(std::system(("unzip -tqq '" + zip.string() + "' >/dev/null").c_str()), 0);
  // A pipeline returns the status of its last command, and grep -q gives 0 on a match, so nonzero
  // means the name is absent. Failed unzipping would look the same; the next check rules that out
  // by finding the mask in the same output.
  EXPECT_NE(std::system(("unzip -p '" + zip.string() + "' | grep -q Minh").c_str()), 0) << "masked everywhere";
  EXPECT_EQ(std::system(("unzip -p '" + zip.string() + "' | grep -q '<user>'").c_str()), 0);

  h.state.current_pack_slot.set(nullptr);
  EXPECT_EQ(answer_error(h.call("collect_report", {{"note", ""}})), "Không tìm thấy bản Mod.");
  // The pack is still unset here, so getting the update text shows that the update is checked
  // before the pack.
  h.state.pending_update.set(UpdateInfo{true, "0.1.24", "0.1.25", std::nullopt, std::nullopt});
  EXPECT_EQ(answer_error(h.call("collect_report", {{"note", ""}})), kUpdateRequiredText);
}

// ---- the program over the loopback host ----

// Reads the program's event stream of the main window until `count` launch-step events came.
class StepStream {
 public:
  // Returns once the stream is connected, so a command sent afterwards cannot emit its events
  // before anyone listens.
  StepStream(int port, const std::string& token, std::size_t count) {
    thread_ = std::thread([this, port, token, count] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(120, 0);
      std::string buffer;
      c.Get("/events?window=main", test::token_header(token), [&](const char* data, std::size_t n) {
        // Chunks need not end where an event ends. Text is collected here and cut at blank lines;
        // an unfinished event stays in the buffer for the next chunk.
        buffer.append(data, n);
        if (!connected_set_ && buffer.find(": connected") != std::string::npos) {
          connected_set_ = true;
          connected_.set_value();
        }
        std::size_t at;
        while ((at = buffer.find("\n\n")) != std::string::npos) {
          const std::string frame = buffer.substr(0, at);
          buffer.erase(0, at + 2);
          constexpr std::string_view kHead = "event: launch-step\ndata: ";
          if (frame.starts_with(kHead)) steps_.push_back(frame.substr(kHead.size()));
        }
        // Returning false makes httplib end the request. With a count of 9 that happens in the
        // chunk that brings the ninth step; further steps in that same chunk are kept and would
        // make the result too long.
        return steps_.size() < count;
      });
      // If the request ended without a connection, this still frees the constructor, which would
      // otherwise wait forever. The list of steps is then empty.
      if (!connected_set_) connected_.set_value();
    });
    connected_.get_future().wait();
  }
  std::vector<std::string> finish() {
    // Joining first is what makes reading steps_ without a lock correct, as the stream thread
    // fills it until it ends.
    thread_.join();
    return steps_;
  }

 private:
  std::thread thread_;
  std::promise<void> connected_;
  bool connected_set_ = false;
  std::vector<std::string> steps_;
};

TEST(LaunchProgram, DryRunThenRealRunThroughTheRunner) {
  fixtures::ScopedAppFolders env;
  test::ScratchDir dir;
  test::PackTree t;
  t.ma_goi = "P1";
  t.live_editor = true;
  const fs::path main_dir = test::write_pack_tree(dir / "Pack", t);
  const fs::path mm = main_dir / "mm";
  test::write_bytes(mm / "mod_cua_bo" / "P1" / "a.fifamod", "AAAA");
  test::write_bytes(mm / "mod_cua_bo" / "P1" / "b.fifamod", "BB");
  test::write_bytes(dir / "registry.json",
                    core::Json{{"HKLM\\SOFTWARE\\Live Editor\\FC 27", {{"Data Dir", (dir / "le_data").string()}}}}.dump());
  // The runner notes the program it was given, then signals through a pipe the test reads.
  test::ScratchDir tools;
  // These files live outside dir, whose tree is compared before and after the dry run.
  const fs::path runner = tools / "runner.sh", seen = tools / "seen.txt", signal = tools / "signal";
  ASSERT_EQ(::mkfifo(signal.c_str(), 0600), 0);
  // The path is written before the signal, so once two signals are read both lines are in
  // seen.txt. Opening the pipe for writing blocks the script until the test reads.
  test::write_bytes(runner, "#!/bin/sh\necho \"$1\" >> '" + seen.string() + "'\necho x > '" + signal.string() + "'\n");
  fs::permissions(runner, fs::perms::owner_all);
  // The newest career save, which the launch brings up to date in the background.
  test::SyntheticSaveOptions career;
  career.players = 60;
  career.team_player_links = 80;
  career.teams = 8;
  career.leagues = 2;
  career.generated_players = 4;
  career.squad_files = 0;
  test::write_bytes(env.root() / "EA SPORTS FC 27" / "settings" / "CmMgrC01",
                    test::make_synthetic_save(save::embedded_file("data/meta.json"), career).save);
  const fs::path history = env.app_data() / "career_history" / "CmMgrC01.json";

  test::LoopbackProgram p(fs::path(VNK_BINARY_DIR) / "app" / "vantora", env.root(),
                          {{"VNK_PACK", (dir / "Pack").string()},
                           {"VNK_REGISTRY_FILE", (dir / "registry.json").string()},
                           {"VNK_EXE_RUNNER", runner.string()}});
  ASSERT_TRUE(p.started()) << p.address();

  const auto before = test::tree_snapshot(dir.path());
  {
    StepStream stream(p.port(), p.token(), 9);
    auto reply = p.call("launch", R"({"mode":"le","dryRun":true})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto report = core::parse_json_strict(reply.body).value();
    EXPECT_EQ(report["steps"].size(), 9u);
    EXPECT_EQ(stream.finish().size(), 9u);
  }
  EXPECT_EQ(test::tree_snapshot(dir.path()), before);
  // A dry run must not start the background refresh either; the save is already in place, so a
  // refresh would have had something to write.
  EXPECT_FALSE(fs::exists(history));

  auto reply = p.call("launch", R"({"mode":"le","dryRun":false})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  // Each read of the pipe waits for a runner to open it; two runners signal once each.
  for (std::string got; std::count(got.begin(), got.end(), 'x') < 2;) got += test::read_pipe(signal);
  EXPECT_EQ(core::read_file(seen).value_or(""),
            (main_dir / "le" / "Launcher.exe").string() + "\n" + (mm / "FIFA Mod Manager.exe").string() + "\n");
  for (const char* mod : {"a.fifamod", "b.fifamod"})
    EXPECT_TRUE(fs::equivalent(mm / "Mods" / "FC27" / mod, mm / "mod_cua_bo" / "P1" / mod)) << mod;
  // The refresh after the launch writes the newest save's history; it is given two minutes.
  for (int i = 0; i < 1200 && !fs::exists(history); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto text = core::read_file(history);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(parse_stored_history(*text).has_value());
}

}  // namespace
