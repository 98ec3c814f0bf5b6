/*
 * Checks how Live Editor copies are searched for, listed, chosen and remembered, first in process
 * and then through the running program. One lock is held for a whole search and a separate mutex
 * guards its published state, so tests can inspect that state in mid-search through a registry
 * hook. The harness plants copies in a fake registry and uses a fake clock and waiter, which lets
 * waits be checked as exact durations. List answers are reduced to short names with a star on the
 * chosen copy. The program test repeats listing, picking and forgetting with a registry file and a
 * scripted dialog answer.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "program/build_info.hpp"
#include "program/commands.hpp"
#include "fake_machine.hpp"
#include "packs/le_pick.hpp"
#include "program/settings.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "support/loopback_program.hpp"
#include "support/rar_fixtures.hpp"
#include "support/recording_shell.hpp"
#include "support/save_writer.hpp"
#include "command_call.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::app;
using namespace std::chrono_literals;
using test::write_live_editor;

namespace {

using fixtures::answer_error;
using fixtures::file_text;

// Value names under this key are a program's path followed by .FriendlyAppName. The tests plant
// copies here for the search to find, and a listing of this key is their cue that a search is
// under way.
constexpr std::string_view kMuiCache = "HKCU\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache";

// A registry whose trace listing runs a hook first: to look at the run from inside it.
class HookedRegistry final : public platform::Registry {
 public:
  explicit HookedRegistry(const platform::Registry& inner) : inner_(inner) {}
  std::optional<platform::RegValue> read_value(std::string_view key, std::string_view name) const override {
    return inner_.read_value(key, name);
  }
  std::vector<std::string> value_names(std::string_view key) const override {
    // The hook runs on the searching thread before the names are read, so a hook that blocks also
    // holds the search at this point. Other keys pass straight through.
    if (key == kMuiCache && hook) hook();
    return inner_.value_names(key);
  }
  // May be set after a machine has been built on this registry, since the machine refers to this
  // object. While empty, it is skipped.
  std::function<void()> hook;

 private:
  // Held by reference, so the wrapped registry has to outlive this object.
  const platform::Registry& inner_;
};

struct LeHarness {
  fixtures::ScopedAppFolders env;
  test::ScratchDir tmp;
  AppState state{env.folders()};
  fixtures::RecordingShell shell;
  // The order of the members from here on matters: waiter refers into m, machine is built from m,
  // and app keeps the address of machine.
  platform::FakeMachine m;
  platform::FakeTimedWaiter& waiter = m.waiter;
  platform::Machine machine = m.machine();
  App app{state, shell, Services{.machine = &machine}};

  // A Live Editor copy of that version, named in the registry's program traces.
  std::filesystem::path traced_copy(const std::string& name, const std::string& version) {
    // Calls add up, because each new name gives a new registry value: after LE1 and LE2 a fresh
    // search finds both.
    const auto dir = tmp / name;
    write_live_editor(dir, test::live_editor_of_version(version));
    m.registry.set(kMuiCache, (dir / "Launcher.exe").string() + ".FriendlyAppName", "Live Editor");
    return dir;
  }
  Answer call(const std::string& name, core::Json args = core::Json::object()) {
    return fixtures::call_command(app, name, std::move(args));
  }
  // The folders of a list answer, with "*" on the chosen one.
  std::vector<std::string> dirs(const Answer& a) const {
    // Keeps the order of the answer, so tests check ranking as well as choice. A chosen folder
    // ending in LE1 becomes "LE1*"; a refused command becomes a single "error: ..." entry, which
    // makes a failed comparison show the reason.
    std::vector<std::string> out;
    if (!a) return {"error: " + a.error()};
    for (const auto& e : core::Json::parse(*a)) {
      std::string d = std::filesystem::path(e.at("dir").get<std::string>()).filename().string();
      out.push_back(d + (e.at("chosen").get<bool>() ? "*" : ""));
    }
    return out;
  }
  platform::Machine machine_with(const platform::Registry& registry) const {
    // Copies the machine with the registry alone replaced. The copy refers to the registry passed
    // in, which must therefore outlive it.
    return platform::changed_machine(machine, {.registry = &registry});
  }
  // Fakes the state of a search without running one. It takes the mutex but not the run lock, and
  // it wakes nobody, so a waiter sees the change when it next looks.
  void mark(bool running, bool done) {
    std::lock_guard l(state.le_scan->m);
    state.le_scan->scan.running = running;
    state.le_scan->scan.done = done;
  }
};

}  // namespace

TEST(WaitForLiveEditorSearch, BoundedByTheBudgetAndEndedByTheSearch) {
  LeHarness h;
  LeScanShared& scan = *h.state.le_scan;
  // Neither this call nor the one with a zero budget may reach the waiter: the first has nothing
  // to wait for, the second has no time to spend. The empty list of timeouts below covers both.
  wait_for_live_editor_search(scan, 2s, h.machine);  // no search running
  h.mark(true, false);
  wait_for_live_editor_search(scan, 0s, h.machine);
  EXPECT_TRUE(h.waiter.timeouts.empty());

  // The search is still marked as running and nothing ends it, so the whole command budget of 2250
  // ms is asked for once and the call then returns.
  wait_for_live_editor_search(scan, kLeCommandWait, h.machine);
  EXPECT_EQ(h.waiter.timeouts, (std::vector<std::chrono::nanoseconds>{2250ms}));

  // A spurious wake-up waits again for the time left; the search's end stops the wait.
  h.waiter.timeouts.clear();
  // The first wake-up comes after 1000 ms with the search still running, so the next wait asks for
  // 2250 - 1000 = 1250 ms. The second wake-up marks the search as done, and no third wait follows.
  h.waiter.wake_steps.push_back([&] { h.m.clock.advance(1000ms); });
  h.waiter.wake_steps.push_back([&] { h.mark(false, true); });
  wait_for_live_editor_search(scan, kLeCommandWait, h.machine);
  EXPECT_EQ(h.waiter.timeouts, (std::vector<std::chrono::nanoseconds>{2250ms, 1250ms}));
}

TEST(DetectLiveEditors, HoldsTheRunLockAndPublishesWhole) {
  LeHarness h;
  h.traced_copy("LE1", "27.1");
  HookedRegistry registry(h.m.registry);
  const platform::Machine machine = h.machine_with(registry);
  // Both flags start at the value the test rejects, so it also fails if the hook is not reached.
  bool lock_free_during_run = true;
  bool running_during_run = false;
  registry.hook = [&] {
    lock_free_during_run = h.state.le_scan_lock->try_lock();
    if (lock_free_during_run) h.state.le_scan_lock->unlock();
    // This works because the search does not hold the state mutex while it reads the registry; if
    // it did, the hook would hang here.
    std::lock_guard l(h.state.le_scan->m);
    running_during_run = h.state.le_scan->scan.running;
  };
  const launch::ScanStats stats = detect_live_editors(h.state.le_scan, h.state.le_scan_lock, {}, machine);
  EXPECT_FALSE(lock_free_during_run);
  EXPECT_TRUE(running_during_run);
  EXPECT_EQ(stats, (launch::ScanStats{0, 1, 0, false}));
  // The state is read under its mutex, as in the hook. By now the result, the done flag and the
  // cleared running flag must all be in place together.
  std::lock_guard l(h.state.le_scan->m);
  const LiveEditorScan& s = h.state.le_scan->scan;
  EXPECT_TRUE(s.done);
  EXPECT_FALSE(s.running);
  // Stops the test on a wrong count, because the next line indexes the first element.
  ASSERT_EQ(s.found.size(), 1u);
  EXPECT_EQ(s.found[0].dir, h.tmp / "LE1");
  EXPECT_EQ(s.registry_hits, 1u);
}

TEST(DetectLiveEditors, ASecondSearchWaitsForTheFirst) {
  LeHarness h;
  h.traced_copy("LE1", "27.1");
  HookedRegistry registry(h.m.registry);
  const platform::Machine machine = h.machine_with(registry);
  std::mutex log_m;
  std::vector<std::string> log;
  // Two signals steer the threads: first_inside tells the test that the first search has begun,
  // and release_first lets that search go on.
  std::promise<void> first_inside, release_first;
  auto release = release_first.get_future().share();
  std::atomic<int> runs{0};
  registry.hook = [&] {
    // Numbers the searches by the order in which they reach the registry. It is atomic because
    // overlapping searches would raise it from two threads.
    const int run = ++runs;
    {
      std::lock_guard l(log_m);
      log.push_back("start " + std::to_string(run));
    }
    // Only the first run stops here. The log mutex is already free again, so an overlapping second
    // search could write "start 2" before "end 1" and fail the comparison.
    if (run == 1) {
      first_inside.set_value();
      release.wait();
    }
    std::lock_guard l(log_m);
    log.push_back("end " + std::to_string(run));
  };
  std::thread first([&] { detect_live_editors(h.state.le_scan, h.state.le_scan_lock, {}, machine); });
  // Makes sure that the first search is inside before the second thread exists; otherwise either
  // thread could become run 1.
  first_inside.get_future().wait();
  std::thread second([&] { detect_live_editors(h.state.le_scan, h.state.le_scan_lock, {}, machine); });
  // The expected log is the same whether or not the second thread has reached the lock by now.
  release_first.set_value();
  first.join();
  second.join();
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
}

TEST(LePickCommand, SearchesOnlyWhenAskedOrNeverSearched) {
  LeHarness h;
  h.traced_copy("LE1", "27.1");
  // No search ever started: one runs before the answer.
  EXPECT_EQ(h.dirs(answer_json(le_pick_command(h.state, false, h.machine))), (std::vector<std::string>{"LE1*"}));
  // A finished search is not repeated, unless a rescan is asked.
  h.traced_copy("LE2", "27.2");
  // LE2 was planted after the search, so its absence shows that the earlier result was reused. A
  // null rescan, tried next, counts as not asked.
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), (std::vector<std::string>{"LE1*"}));
  EXPECT_EQ(h.dirs(h.call("list_live_editors", {{"rescan", nullptr}})), (std::vector<std::string>{"LE1*"}));
  // The new search finds both copies, and 27.2 ranks above 27.1, so LE2 comes first and is chosen.
  EXPECT_EQ(h.dirs(h.call("list_live_editors", {{"rescan", true}})), (std::vector<std::string>{"LE2*", "LE1"}));
  // A value of the wrong type is refused with an error that names the argument and the command,
  // rather than being read as true or false.
  EXPECT_EQ(h.call("list_live_editors", {{"rescan", "yes"}}).error(),
            "invalid args `rescan` for command `list_live_editors`: invalid type: string \"yes\", expected a boolean");
  // No search was running when these calls came, so none of them had to wait.
  EXPECT_TRUE(h.waiter.timeouts.empty());
}

TEST(LePickCommand, ARunningSearchIsWaitedForAtMostTheCommandBudget) {
  LeHarness h;
  h.traced_copy("LE1", "27.1");
  // Marks a search as running although none is. The command must neither wait beyond its budget
  // nor start a search of its own, so the traced LE1 stays out of the answer.
  h.mark(true, false);
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), std::vector<std::string>{});
  EXPECT_EQ(h.waiter.timeouts, (std::vector<std::chrono::nanoseconds>{2250ms}));
  std::lock_guard l(h.state.le_scan->m);
  EXPECT_TRUE(h.state.le_scan->scan.running);  // nothing else searched meanwhile
}

TEST(LiveEditorFolderCommands, PickCheckStoreAndForget) {
  LeHarness h;
  h.traced_copy("LE1", "27.5");
  // The lower-case file names must be accepted as a Live Editor folder. The half folder below
  // lacks the library and must be refused.
  write_live_editor(h.tmp / "mine", {.launcher = "launcher.exe", .dll = "fcliveeditor.dll"});
  write_live_editor(h.tmp / "half", {.dll = std::nullopt});
  const auto settings_file = h.env.root() / std::string(kAppIdentifier) / "settings.json";
  auto pack = std::make_shared<launch::PackInfo>();
  // No files are ever written under this pack folder, so the pack adds no copy to the lists below.
  pack->root = pack->main_dir = h.tmp / "pack";
  pack->le_dir = pack->root / "le";
  h.state.current_pack_slot.set(pack);

  // Cancelled: the list, nothing written.
  EXPECT_EQ(h.dirs(h.call("pick_live_editor_folder")), (std::vector<std::string>{"LE1*"}));
  EXPECT_FALSE(std::filesystem::exists(settings_file));

  // The dialog answers are used in order: the first pick gets the unusable folder, the second the
  // good one. After the refusal there must still be no settings file.
  h.shell.dialog_answers = {(h.tmp / "half").string(), (h.tmp / "mine").string()};
  EXPECT_EQ(h.call("pick_live_editor_folder").error(), kNotLiveEditorText);
  EXPECT_FALSE(std::filesystem::exists(settings_file));
  // The user's folder without a version still loses to a newer copy in auto mode.
  EXPECT_EQ(h.dirs(h.call("pick_live_editor_folder")), (std::vector<std::string>{"LE1*", "mine"}));
  // The folder has to reach both the settings in memory and the file on disk, so each is checked.
  EXPECT_EQ(h.state.settings.get().le_custom_dir, (h.tmp / "mine").string());
  EXPECT_EQ(read_settings_file(h.env.folders()).le_custom_dir, (h.tmp / "mine").string());

  // Changes the choice in memory alone. With it set to external, the user's folder wins even over
  // LE1 with its known version 27.5.
  h.state.settings.with([](Settings& s) { s.le_choice = "external"; });
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), (std::vector<std::string>{"mine*", "LE1"}));

  // The choice is still external here; with the user's folder gone, the traced copy is chosen
  // again.
  EXPECT_EQ(h.dirs(h.call("forget_live_editor_folder")), (std::vector<std::string>{"LE1*"}));
  EXPECT_EQ(read_settings_file(h.env.folders()).le_custom_dir, std::nullopt);
  // Forgetting with no folder set still writes the file.
  std::filesystem::remove(settings_file);
  EXPECT_EQ(h.dirs(h.call("forget_live_editor_folder")), (std::vector<std::string>{"LE1*"}));
  EXPECT_TRUE(std::filesystem::exists(settings_file));
}

TEST(LiveEditorFolderCommands, AFailedSaveChangesNothing) {
  LeHarness h;
  h.traced_copy("LE1", "27.5");
  write_live_editor(h.tmp / "mine");
  // The settings file's place is taken by a folder, so it cannot be written.
  std::filesystem::create_directories(h.env.root() / std::string(kAppIdentifier) / "settings.json" / "x");
  h.shell.dialog_answers = {(h.tmp / "mine").string()};
  // The folder itself is valid, so the error comes from saving. The setting in memory must then
  // stay unset, or the app and its file would disagree.
  EXPECT_FALSE(h.call("pick_live_editor_folder").has_value());
  EXPECT_EQ(h.state.settings.get().le_custom_dir, std::nullopt);
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), (std::vector<std::string>{"LE1*"}));

  // Sets the folder straight in memory, since saving cannot succeed here. The failed forget must
  // leave it in place.
  h.state.settings.with([&](Settings& s) { s.le_custom_dir = (h.tmp / "mine").string(); });
  EXPECT_FALSE(h.call("forget_live_editor_folder").has_value());
  EXPECT_EQ(h.state.settings.get().le_custom_dir, (h.tmp / "mine").string());
}

// ---- The program, driven over the loopback host ----

TEST(LiveEditorProgram, ChoiceListPickAndForgetOverTheLoopbackHost) {
  fixtures::ScopedAppFolders env;
  test::ScratchDir dir;
  // An FC 27 pack carrying Live Editor 27.1, with its library named in its configuration and
  // one intact squad file; the game installed; a second copy (27.3) named by a program trace.
  test::PackTree tree;
  tree.mm_files["FIFA Mod Manager FC27.json"] = R"({"ModLibraryPath": "C:\\FIFA Mod Manager\\Mods\\FC27"})";
  tree.mm_files["Squads20250101"] = test::squad_file_bytes("squad");
  const auto main_dir = test::write_pack_tree(dir / "Pack", tree);
  // The versions rise from the pack's copy to the traced one to the picked one: 27.1, 27.3, 27.4.
  // Each later source therefore wins on version too. The last copy has no registry trace, so it
  // can enter the list only by being picked.
  write_live_editor(main_dir / "le", test::live_editor_of_version("27.1"));
  write_live_editor(dir / "other" / "LE", test::live_editor_of_version("27.3"));
  write_live_editor(dir / "mine", test::live_editor_of_version("27.4"));
  vnk::test::GameInstallTree game;
  test::write_game_install(dir / "game", game);
  test::write_bytes(dir / "registry.json",
                    test::registry_file_json({
                        {std::string(kMuiCache), {{(dir / "other" / "LE" / "Launcher.exe").string() + ".FriendlyAppName", "Live Editor"}}},
                        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", {{"Install Dir", (dir / "game").string()}}},
                    }));
  // Holds one answer, enough for the single pick in this test.
  test::write_bytes(dir / "dialogs.json", core::Json::array({(dir / "mine").string()}).dump());

  test::LoopbackProgram p(std::string(VNK_BINARY_DIR) + "/app/vantora", env.root(),
                          {{"VNK_PACK", (dir / "Pack").string()},
                           {"VNK_REGISTRY_FILE", (dir / "registry.json").string()},
                           {"VNK_DIALOG_ANSWERS", (dir / "dialogs.json").string()}});
  ASSERT_TRUE(p.started()) << p.address();
  auto json = [](const test::LoopbackProgram::Reply& r) {
    EXPECT_EQ(r.status, 200) << r.body;
    return core::parse_json_strict(r.body).value_or(core::Json());
  };
  // Shortens an entry to its source and version, such as "external 27.3*". Reading the version as
  // a string requires one, which holds for the three copies here.
  auto chosen_and_rest = [](const core::Json& list) {
    std::vector<std::string> out;
    for (const auto& e : list)
      out.push_back(e["source"].get<std::string>() + " " + e["version"].get<std::string>() + (e["chosen"].get<bool>() ? "*" : ""));
    return out;
  };

  // The list waits for the start-up search.
  EXPECT_EQ(chosen_and_rest(json(p.call("list_live_editors"))), (std::vector<std::string>{"external 27.3*", "pack 27.1"}));
  core::Json info = json(p.call("pack_info"));
  // The whole object is compared, so an added or missing field fails too. Support for the game is
  // null rather than false, and the reason text says that it is not known.
  EXPECT_EQ(info["live_editor"], core::Json({{"dir", (dir / "other" / "LE").string()},
                                             {"game_tu", "1.0.0"},
                                             {"reason", "Phiên bản cao nhất tìm thấy (chưa rõ hỗ trợ game)."},
                                             {"source", "external"},
                                             {"supports_game", nullptr},
                                             {"version", "27.3"}}));
  EXPECT_EQ(info["live_editor_count"], 2);
  // Order matters as well as level: the checks are compared as one list of id and level pairs.
  std::vector<std::string> checks;
  for (const auto& c : info["checks"]) checks.push_back(c["id"].get<std::string>() + ":" + c["level"].get<std::string>());
  EXPECT_EQ(checks, (std::vector<std::string>{"mod_manager_running:ok", "mod_manager_exe:ok", "live_editor:ok", "mod_library:ok",
                                               "same_drive:ok", "game_running:ok", "game_dir:ok", "game_version:ok",
                                               "squads_crc:ok"}));

  EXPECT_EQ(chosen_and_rest(json(p.call("pick_live_editor_folder"))),
            (std::vector<std::string>{"custom 27.4*", "external 27.3", "pack 27.1"}));
  // Asked again to show that the pick takes effect without a restart: the count goes from two to
  // three and the reason now names the user's own folder.
  info = json(p.call("pack_info"));
  EXPECT_EQ(info["live_editor"]["dir"], (dir / "mine").string());
  EXPECT_EQ(info["live_editor"]["reason"], "Thư mục bạn chọn (chưa rõ hỗ trợ phiên bản game).");
  EXPECT_EQ(info["live_editor_count"], 3);

  EXPECT_EQ(chosen_and_rest(json(p.call("forget_live_editor_folder"))), (std::vector<std::string>{"external 27.3*", "pack 27.1"}));
  // After forgetting, the pack information must fall back to the traced copy, in step with the
  // list.
  EXPECT_EQ(json(p.call("pack_info"))["live_editor"]["source"], "external");
}
