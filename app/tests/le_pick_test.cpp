#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app.hpp"
#include "app_state.hpp"
#include "build_info.hpp"
#include "commands.hpp"
#include "fake_machine.hpp"
#include "fake_timed_waiter.hpp"
#include "le_pick.hpp"
#include "settings.hpp"
#include "support/le_tree.hpp"
#include "support/rar_fixtures.hpp"
#include "support/recording_shell.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::app;
using namespace std::chrono_literals;
using test::write_live_editor;

namespace {

constexpr std::string_view kMuiCache = "HKCU\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache";

// A registry whose trace listing runs a hook first: to look at the run from inside it.
class HookedRegistry final : public platform::Registry {
 public:
  explicit HookedRegistry(const platform::Registry& inner) : inner_(inner) {}
  std::optional<platform::RegValue> read_value(std::string_view key, std::string_view name) const override {
    return inner_.read_value(key, name);
  }
  std::vector<std::string> value_names(std::string_view key) const override {
    if (key == kMuiCache && hook) hook();
    return inner_.value_names(key);
  }
  std::function<void()> hook;

 private:
  const platform::Registry& inner_;
};

struct LeHarness {
  fixtures::ScopedLocalAppData env;
  test::ScratchDir tmp;
  AppState state;
  fixtures::RecordingShell shell;
  platform::FakeMachine m;
  platform::FakeTimedWaiter waiter{m.clock};
  platform::Machine machine = m.machine();
  App app{state, shell, Services{}};
  LeFacilities fac{machine, waiter};

  LeHarness() {
    app.services.machine = &machine;
    app.services.waiter = &waiter;
  }
  // A Live Editor copy of that version, named in the registry's program traces.
  std::filesystem::path traced_copy(const std::string& name, const std::string& version) {
    const auto dir = tmp / name;
    write_live_editor(dir, test::live_editor_of_version(version));
    m.registry.set(kMuiCache, (dir / "Launcher.exe").string() + ".FriendlyAppName", "Live Editor");
    return dir;
  }
  Answer call(const std::string& name, core::Json args = core::Json::object()) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto f = p->get_future();
    app_invoke_handler(app, shell::CommandCall{name, std::move(args), "main", [p](Answer a) { p->set_value(std::move(a)); }});
    return f.get();
  }
  // The folders of a list answer, with "*" on the chosen one.
  std::vector<std::string> dirs(const Answer& a) const {
    std::vector<std::string> out;
    if (!a) return {"error: " + a.error()};
    for (const auto& e : core::Json::parse(*a)) {
      std::string d = std::filesystem::path(e.at("dir").get<std::string>()).filename().string();
      out.push_back(d + (e.at("chosen").get<bool>() ? "*" : ""));
    }
    return out;
  }
  platform::Machine machine_with(const platform::Registry& registry) const {
    return {registry, m.processes, m.drives, m.disk_space, m.links, m.file_times, m.environment, m.os_version, m.programs, m.clock};
  }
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
  wait_for_live_editor_search(scan, 2s, h.fac);  // no search running
  h.mark(true, false);
  wait_for_live_editor_search(scan, 0s, h.fac);
  EXPECT_TRUE(h.waiter.timeouts.empty());

  wait_for_live_editor_search(scan, kLeCommandWait, h.fac);
  EXPECT_EQ(h.waiter.timeouts, (std::vector<std::chrono::nanoseconds>{2250ms}));

  // A spurious wake-up waits again for the time left; the search's end stops the wait.
  h.waiter.timeouts.clear();
  h.waiter.wake_steps.push_back([&] { h.m.clock.advance(1000ms); });
  h.waiter.wake_steps.push_back([&] { h.mark(false, true); });
  wait_for_live_editor_search(scan, kLeCommandWait, h.fac);
  EXPECT_EQ(h.waiter.timeouts, (std::vector<std::chrono::nanoseconds>{2250ms, 1250ms}));
}

TEST(DetectLiveEditors, HoldsTheRunLockAndPublishesWhole) {
  LeHarness h;
  h.traced_copy("LE1", "27.1");
  HookedRegistry registry(h.m.registry);
  const platform::Machine machine = h.machine_with(registry);
  bool lock_free_during_run = true;
  bool running_during_run = false;
  registry.hook = [&] {
    lock_free_during_run = h.state.le_scan_lock->try_lock();
    if (lock_free_during_run) h.state.le_scan_lock->unlock();
    std::lock_guard l(h.state.le_scan->m);
    running_during_run = h.state.le_scan->scan.running;
  };
  const launch::ScanStats stats = detect_live_editors(h.state.le_scan, h.state.le_scan_lock, {}, machine);
  EXPECT_FALSE(lock_free_during_run);
  EXPECT_TRUE(running_during_run);
  EXPECT_EQ(stats, (launch::ScanStats{0, 1, 0, false}));
  std::lock_guard l(h.state.le_scan->m);
  const LiveEditorScan& s = h.state.le_scan->scan;
  EXPECT_TRUE(s.done);
  EXPECT_FALSE(s.running);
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
  std::promise<void> first_inside, release_first;
  auto release = release_first.get_future().share();
  std::atomic<int> runs{0};
  registry.hook = [&] {
    const int run = ++runs;
    {
      std::lock_guard l(log_m);
      log.push_back("start " + std::to_string(run));
    }
    if (run == 1) {
      first_inside.set_value();
      release.wait();
    }
    std::lock_guard l(log_m);
    log.push_back("end " + std::to_string(run));
  };
  std::thread first([&] { detect_live_editors(h.state.le_scan, h.state.le_scan_lock, {}, machine); });
  first_inside.get_future().wait();
  std::thread second([&] { detect_live_editors(h.state.le_scan, h.state.le_scan_lock, {}, machine); });
  release_first.set_value();
  first.join();
  second.join();
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
}

TEST(LePickCommand, SearchesOnlyWhenAskedOrNeverSearched) {
  LeHarness h;
  h.traced_copy("LE1", "27.1");
  // No search ever started: one runs before the answer.
  EXPECT_EQ(h.dirs(answer_json(le_pick_command(h.state, false, h.fac))), (std::vector<std::string>{"LE1*"}));
  // A finished search is not repeated, unless a rescan is asked.
  h.traced_copy("LE2", "27.2");
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), (std::vector<std::string>{"LE1*"}));
  EXPECT_EQ(h.dirs(h.call("list_live_editors", {{"rescan", nullptr}})), (std::vector<std::string>{"LE1*"}));
  EXPECT_EQ(h.dirs(h.call("list_live_editors", {{"rescan", true}})), (std::vector<std::string>{"LE2*", "LE1"}));
  EXPECT_EQ(h.call("list_live_editors", {{"rescan", "yes"}}).error(),
            "invalid args `rescan` for command `list_live_editors`: invalid type: string \"yes\", expected a boolean");
  EXPECT_TRUE(h.waiter.timeouts.empty());
}

TEST(LePickCommand, ARunningSearchIsWaitedForAtMostTheCommandBudget) {
  LeHarness h;
  h.traced_copy("LE1", "27.1");
  h.mark(true, false);
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), std::vector<std::string>{});
  EXPECT_EQ(h.waiter.timeouts, (std::vector<std::chrono::nanoseconds>{2250ms}));
  std::lock_guard l(h.state.le_scan->m);
  EXPECT_TRUE(h.state.le_scan->scan.running);  // nothing else searched meanwhile
}

TEST(LiveEditorFolderCommands, PickCheckStoreAndForget) {
  LeHarness h;
  h.traced_copy("LE1", "27.5");
  write_live_editor(h.tmp / "mine", {.launcher = "launcher.exe", .dll = "fcliveeditor.dll"});
  write_live_editor(h.tmp / "half", {.dll = std::nullopt});
  const auto settings_file = h.env.root() / std::string(kAppIdentifier) / "settings.json";
  auto pack = std::make_shared<launch::PackInfo>();
  pack->root = pack->main_dir = h.tmp / "pack";
  pack->le_dir = pack->root / "le";
  h.state.current_pack_slot.set(pack);

  // Cancelled: the list, nothing written.
  EXPECT_EQ(h.dirs(h.call("pick_live_editor_folder")), (std::vector<std::string>{"LE1*"}));
  EXPECT_FALSE(std::filesystem::exists(settings_file));

  h.shell.dialog_answers = {(h.tmp / "half").string(), (h.tmp / "mine").string()};
  EXPECT_EQ(h.call("pick_live_editor_folder").error(), kNotLiveEditorText);
  EXPECT_FALSE(std::filesystem::exists(settings_file));
  // The user's folder without a version still loses to a newer copy in auto mode.
  EXPECT_EQ(h.dirs(h.call("pick_live_editor_folder")), (std::vector<std::string>{"LE1*", "mine"}));
  EXPECT_EQ(h.state.settings.get().le_custom_dir, (h.tmp / "mine").string());
  EXPECT_EQ(read_settings_file(settings_file).le_custom_dir, (h.tmp / "mine").string());

  h.state.settings.with([](Settings& s) { s.le_choice = "external"; });
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), (std::vector<std::string>{"mine*", "LE1"}));

  EXPECT_EQ(h.dirs(h.call("forget_live_editor_folder")), (std::vector<std::string>{"LE1*"}));
  EXPECT_EQ(read_settings_file(settings_file).le_custom_dir, std::nullopt);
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
  EXPECT_FALSE(h.call("pick_live_editor_folder").has_value());
  EXPECT_EQ(h.state.settings.get().le_custom_dir, std::nullopt);
  EXPECT_EQ(h.dirs(h.call("list_live_editors")), (std::vector<std::string>{"LE1*"}));

  h.state.settings.with([&](Settings& s) { s.le_custom_dir = (h.tmp / "mine").string(); });
  EXPECT_FALSE(h.call("forget_live_editor_folder").has_value());
  EXPECT_EQ(h.state.settings.get().le_custom_dir, (h.tmp / "mine").string());
}
