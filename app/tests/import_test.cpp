// The pack import of the interface: import, inspection, pickers, deletions, and the close
// and quit rules while an import runs.
#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <future>
#include <thread>

#include "app_parts.hpp"
#include "program/app_state.hpp"
#include "command_call.hpp"
#include "program/commands.hpp"
#include "error.hpp"
#include "fake_machine.hpp"
#include "packs/import.hpp"
#include "packs/pack_registry.hpp"
#include "packs/packs.hpp"
#include "support/game_tree.hpp"
#include "support/loopback_program.hpp"
#include "support/rar_fixtures.hpp"
#include "support/recording_shell.hpp"
#include "test_env.hpp"
#include "update/update.hpp"
#include "vnk/core/files.hpp"
#include "vnk/launch/pack.hpp"
#include "overlay/window_rules.hpp"

using namespace vnk;
using namespace vnk::app;

namespace import_test {

namespace fs = std::filesystem;
using fixtures::answer_error;

const std::string kMmExe = "Main/mm/FIFA Mod Manager.exe";
// Taken from the error itself, so the tests follow a change of its wording.
const std::string kCancelledText = import::ImportError::cancelled().message();

// The value of an answer that must succeed.
core::Json value_of(const Answer& a) {
  // An ASSERT cannot be used in a function that returns a value. The error text is only read when
  // the expectation fails.
  EXPECT_TRUE(a.has_value()) << a.error();
  // After a failure the caller gets a null value, so its own comparisons fail instead of reading
  // an empty answer.
  return a ? *core::parse_json_strict(*a) : core::Json();
}

// An application on a fake machine, with its own app-data and scratch folders.
struct ImportHarness : fixtures::AppParts {
  // state, shell and machine belong to the base, so they are built before the App that refers to
  // them and outlive it.
  App app{state, shell, Services{.machine = &machine}};

  // The default is an empty object, for commands such as cancel_import and pick_rar that are
  // called without arguments.
  Answer call(const std::string& name, core::Json args = core::Json::object()) {
    return fixtures::call_command(app, name, std::move(args));
  }
  Answer import(const fs::path& archive, const fs::path& dest_parent) {
    // destParent is the folder above the pack; the import appends the pack's own folder name to
    // it.
    return call("import_rar", {{"path", archive.string()}, {"destParent", dest_parent.string()}});
  }
  // An installed pack of one edition, remembered in the registry.
  fs::path known_pack(const fs::path& root, bool fc27) {
    test::PackTree tree;
    // The edition is told by the name of this file; its content is an empty object either way.
    tree.mm_files[fc27 ? "FIFA Mod Manager FC27.json" : "FIFA Mod Manager FC26.json"] = "{}";
    test::write_pack_tree(root, tree);
    EXPECT_TRUE(remember_pack(env.folders(), root));
    return root;
  }
  // A three-volume FC 27 pack archive whose entries lie under the folder `name`.
  std::vector<fs::path> pack_archive(const std::string& name, const fs::path& archive) {
    fs::create_directories(archive.parent_path());
    // 40000 bytes in volumes of 16384 need three of them, as 40000 / 16384 is about 2.4. Noise
    // keeps that true, since it would not shrink under compression.
    return test::make_rar_of(dir / "work",
                             {{name + "/" + kMmExe, "exe"},
                              {name + "/Main/mm/FIFA Mod Manager FC27.json", "{}"},
                              {name + "/Main/mm/mod_cua_bo/data.bin", test::noise(40000)}},
                             archive, {.volume_bytes = 16384});
  }
  std::vector<std::string> progress_events() {
    std::vector<std::string> out;
    for (const auto& e : shell.events)
      if (e.name == "import-progress") out.push_back(e.payload);
    return out;
  }
};

// The names in a folder, sorted.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> out;
  // With an error code a missing folder gives an empty list instead of an exception, so the checks
  // for "nothing left" hold whether or not the import made the folder.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  // Directory order is unspecified, and the callers compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

// JSON answers carry paths as strings, so the expected volumes are turned into strings too.
std::vector<std::string> texts(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.string());
  return out;
}

// ---- Import ----

TEST(ImportCommand, InstallsRegistersSelectsAndReplacesOnlyTheSameEditionAndName) {
  ImportHarness h;
  const fs::path library = h.dir / "library";
  const fs::path other_edition = h.known_pack(h.dir / "fc26" / "Pack Demo v1", false);

  // Nothing to replace: the only pack of that name is of the other edition.
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  // The second volume is chosen on purpose: the answer must still name the first one, and the
  // record must hold the whole set.
  core::Json first = value_of(h.import(v1[1], library));
  EXPECT_EQ(first["archive"], v1[0].string());
  EXPECT_EQ(first["older"], nullptr);
  EXPECT_EQ(first["root"], (library / "Pack Demo v1").string());
  EXPECT_EQ(first["pack_info"]["pack"]["name"], "Pack Demo v1");
  EXPECT_EQ(h.state.replaced_pack.get(), std::nullopt);
  // This record later decides which files delete_archive may remove.
  EXPECT_EQ(h.state.imported_archive.get(), std::optional(v1));

  // The next version replaces the first one and leaves the other edition alone.
  h.shell.events.clear();
  const auto v2 = h.pack_archive("Pack Demo v2", h.dir / "dl" / "Pack Demo v2.rar");
  const Answer second = h.import(v2[0], library);
  ASSERT_TRUE(second.has_value()) << second.error();
  const fs::path root = library / "Pack Demo v2";
  const fs::path old_root = library / "Pack Demo v1";
  // The ordered parse keeps the keys as they were sent, so the order of the answer itself can be
  // checked; the plain parse below serves for the values.
  const core::OrderedJson ordered = *core::parse_json_strict_ordered(*second);
  std::vector<std::string> keys;
  for (const auto& [k, v] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"archive", "older", "pack_info", "root"}));
  // Compared as text, so that the order of name and root counts as well.
  EXPECT_EQ(ordered["older"].dump(), core::OrderedJson({{"name", "Pack Demo v1"}, {"root", old_root.string()}}).dump());
  EXPECT_EQ(ordered["archive"], v2[0].string());
  core::Json answer = *core::parse_json_strict(*second);
  EXPECT_EQ(answer["root"], root.string());
  EXPECT_EQ(answer["pack_info"]["pack"]["name"], "Pack Demo v2");
  // The answer carries the same pack details that a fresh query of the state gives, so it was
  // built after the new pack was selected.
  EXPECT_EQ(answer["pack_info"], pack_info(h.state, h.machine));

  // The old root has moved from the first list to the second, and the new root is in the first
  // list and is also the last field.
  EXPECT_EQ(load_registry(h.env.folders()), (Registry{{other_edition.string(), root.string()}, {old_root.string()}, root.string()}));
  ASSERT_TRUE(current_pack(h.state));
  EXPECT_EQ(current_pack(h.state)->root, root);
  EXPECT_EQ(h.state.replaced_pack.get(), std::optional(old_root));
  EXPECT_EQ(h.state.imported_archive.get(), std::optional(v2));
  // Replacing changes the registry only: the old folder stays on disk until delete_pack_files is
  // called for it.
  EXPECT_EQ(entries_of(library), (std::vector<std::string>{"Pack Demo v1", "Pack Demo v2"}));
  EXPECT_EQ(core::read_file(root / "Main/mm/mod_cua_bo/data.bin"), test::noise(40000));
  EXPECT_FALSE(h.state.import_running);
  EXPECT_TRUE(h.shell.exit_codes.empty());

  // The clock stands still: the first report, then the one after the move with done = total.
  const auto events = h.progress_events();
  ASSERT_EQ(events.size(), 2u);
  const core::OrderedJson last = *core::parse_json_strict_ordered(events.back());
  EXPECT_EQ(last.size(), 3u);
  EXPECT_EQ(last["done_bytes"], last["total_bytes"]);
  // "exe" is 3 bytes, "{}" is 2 and the noise 40000, so the total is 40005 unpacked bytes.
  EXPECT_EQ(last["total_bytes"], 3 + 2 + 40000);
  EXPECT_TRUE(last["current_file"].get<std::string>().starts_with("Pack Demo v2")) << events.back();
}

TEST(ImportCommand, RefusalsBeforeAndAfterTheExtraction) {
  ImportHarness h;
  const fs::path library = h.dir / "library";
  // A leftover record from an earlier import, which even a refused import must clear, or the wrong
  // pack could be offered for deletion.
  h.state.replaced_pack.set(fs::path("/earlier/pack"));

  // The listing's own refusal; the records of the earlier import are gone all the same.
  EXPECT_EQ(answer_error(h.import(h.dir / "missing.rar", library)),
            import::ImportError::rar_not_found(h.dir / "missing.rar").message());
  EXPECT_EQ(h.state.replaced_pack.get(), std::nullopt);
  // The archive is listed before anything is created, so a bad path leaves no destination folder.
  EXPECT_FALSE(fs::exists(library));

  // An archive that is no pack.
  const auto plain = test::make_rar_of(h.dir / "work", {{"Notes/readme.txt", "x"}}, h.dir / "notes.rar");
  EXPECT_EQ(answer_error(h.import(plain[0], library)), import::ImportError::not_a_pack().message());

  // A destination already taken.
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  // The destination is the archive's top folder below the library, so an empty folder of that name
  // is already enough for a refusal.
  fs::create_directories(library / "Pack Demo v1");
  EXPECT_EQ(answer_error(h.import(v1[0], library)),
            import::ImportError::destination_exists(library / "Pack Demo v1").message());

  // A pack whose folder turns out to be the Main folder of the parent: extracted, not added.
  const auto main = test::make_rar_of(h.dir / "work", {{"mm/FIFA Mod Manager.exe", "exe"}, {"readme.txt", "x"}},
                                      h.dir / "Main.rar");
  // The archive has no common top folder, so its file name "Main" becomes the folder. That gives
  // nested/Main/mm with the manager in it, which makes `nested` the pack root and not the
  // extracted folder.
  const fs::path nested = h.dir / "nested";
  EXPECT_EQ(answer_error(h.import(main[0], nested)),
            "Đã giải nén vào " + (nested / "Main").string() +
                " nhưng cấu trúc bản Mod không đúng chuẩn, app không thêm vào danh sách.");
  // The extracted files are kept, as the message tells the user where they are.
  EXPECT_TRUE(fs::is_regular_file(nested / "Main/mm/FIFA Mod Manager.exe"));

  // None of the refusals above may have added a pack, selected one or recorded an archive.
  EXPECT_EQ(load_registry(h.env.folders()), Registry{});
  EXPECT_EQ(current_pack(h.state), nullptr);
  EXPECT_EQ(h.state.imported_archive.get(), std::nullopt);
  EXPECT_FALSE(h.state.import_running);
}

TEST(ImportCommand, ARegistryThatCannotBeSavedIsAnsweredAndChangesNothing) {
  ImportHarness h;
  const fs::path library = h.dir / "library";
  const fs::path kept = h.known_pack(h.dir / "Kept", true);
  // Kept in a variable so that the end of the test can show the selection is unchanged.
  const PackPtr selected = open_pack_at(kept.string());
  h.state.current_pack_slot.set(selected);
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  // The app-data folder cannot hold packs.json: a file stands in its place.
  fs::remove_all(h.env.app_data());
  // With a plain file at this path the folder cannot be made, so saving the registry fails after
  // the extraction has succeeded.
  ASSERT_TRUE(core::write_file(h.env.app_data(), "not a folder"));

  const std::string answer = answer_error(h.import(v1[0], library));
  // Only the start of the system error is matched, so the test does not depend on its number.
  EXPECT_NE(answer.find("(os error "), std::string::npos) << answer;
  EXPECT_EQ(current_pack(h.state), selected);
  EXPECT_EQ(h.state.imported_archive.get(), std::nullopt);
  EXPECT_EQ(h.state.replaced_pack.get(), std::nullopt);
  EXPECT_FALSE(h.state.import_running);
}

TEST(ImportCommand, CancelMidWayLeavesNothingBehind) {
  ImportHarness h;
  const fs::path library = h.dir / "library";
  const fs::path kept = h.known_pack(h.dir / "Kept", true);
  h.state.current_pack_slot.set(open_pack_at(kept.string()));
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  const Registry before = load_registry(h.env.folders());

  // The listener runs inside the import's own progress report, so the cancel falls in the middle
  // of the extraction on every run, without timing.
  h.shell.listen("import-progress", [&](const std::string&) { (void)h.call("cancel_import"); });
  EXPECT_EQ(answer_error(h.import(v1[0], library)), kCancelledText);
  EXPECT_EQ(entries_of(library), std::vector<std::string>{});
  // `before` was read ahead of the import, so a pack added and not taken back would show here.
  EXPECT_EQ(load_registry(h.env.folders()), before);
  EXPECT_EQ(current_pack(h.state)->root, kept);
  EXPECT_EQ(h.state.imported_archive.get(), std::nullopt);
  EXPECT_FALSE(h.state.import_running);
  EXPECT_TRUE(h.shell.exit_codes.empty());

  // The flag of the cancelled import does not reach the next one.
  fixtures::RecordingShell quiet;
  // A second App shares the same state but has a new shell, because the first shell still holds
  // the listener that cancels. The shared flag must therefore have been cleared by the import.
  App again{h.state, quiet, h.app.services};
  const Answer next = fixtures::call_command(again, "import_rar", {{"path", v1[0].string()}, {"destParent", library.string()}});
  EXPECT_TRUE(next.has_value()) << next.error();
}

TEST(ImportCommand, CloseOrQuitDuringAnImportCancelsItAndEndsTheProgram) {
  struct Case {
    const char* what;
    std::function<void(App&)> act;
    // Closing the main window hides it at once while the import winds down; quitting from the tray
    // leaves it as it is.
    bool main_hidden;
  } cases[] = {
      {"close main",
       [](App& app) {
         shell::WindowEvent ev{"main", shell::WindowEventKind::CloseRequested};
         on_close_requested(app, ev);
         // The close is held back, as the program has to outlive the window until the import has
         // stopped.
         EXPECT_TRUE(ev.prevent_close);
       },
       true},
      {"tray quit", [](App& app) { tray_quit(app); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportHarness h;
    h.shell.windows["main"] = {};
    const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
    std::vector<int> exits_during;
    // Runs on each progress report. The exit codes are copied right after the action, while the
    // import still holds its claim, so an early exit would be seen.
    h.shell.listen("import-progress", [&](const std::string&) {
      c.act(h.app);
      exits_during = h.shell.exit_codes;
    });
    EXPECT_EQ(answer_error(h.import(v1[0], h.dir / "library")), kCancelledText);
    // The program waits for the import to stop, then ends with code 0.
    EXPECT_EQ(exits_during, std::vector<int>{});
    // Exactly one exit is expected, however many reports repeated the request.
    EXPECT_EQ(h.shell.exit_codes, std::vector<int>{0});
    EXPECT_EQ(h.shell.window_visible("main"), !c.main_hidden);
    EXPECT_EQ(entries_of(h.dir / "library"), std::vector<std::string>{});
    EXPECT_FALSE(h.state.import_running);
  }
}

TEST(ImportCommand, AFaultDuringTheImportStillEndsItsClaim) {
  ImportHarness h;
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  h.shell.listen("import-progress", [&](const std::string&) {
    // Requests both the cancel and the exit before the fault, so the exit that was promised has to
    // survive the exception.
    tray_quit(h.app);
    throw std::runtime_error("sink broke");
  });
  const std::string error = answer_error(h.import(v1[0], h.dir / "library"));
  // Only both ends of the message are matched; the part between them is left open.
  EXPECT_TRUE(error.starts_with("task ") && error.ends_with(" panicked with message \"sink broke\"")) << error;
  EXPECT_FALSE(h.state.import_running);
  EXPECT_EQ(h.shell.exit_codes, std::vector<int>{0});
  // The fault also removes what was extracted so far, just as a cancel does.
  EXPECT_EQ(entries_of(h.dir / "library"), std::vector<std::string>{});
}

TEST(ImportCommand, OneImportAtATimeAndTheGates) {
  ImportHarness h;
  const fs::path library = h.dir / "library";
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  // A path used only as a recognisable record; no such archive is needed.
  const std::vector<fs::path> recorded = {"/dl/earlier.rar"};

  // Refused calls change no flag and no record.
  h.state.imported_archive.set(recorded);
  // A pending update refuses the import before it is claimed, so import_running must still be
  // false afterwards.
  h.state.pending_update.set(UpdateInfo{true, "0.1.24", "0.1.25", std::nullopt, std::nullopt});
  EXPECT_EQ(answer_error(h.import(v1[0], library)), std::string(kUpdateRequiredText));
  EXPECT_FALSE(h.state.import_running);
  h.state.pending_update.set(std::nullopt);
  h.state.import_running = true;
  // Stands for a running import that was asked to stop. If a refused second call cleared this
  // flag, the first import would miss its cancel.
  h.state.import_cancel = true;
  EXPECT_EQ(answer_error(h.import(v1[0], library)), std::string(kImportRunningText));
  EXPECT_TRUE(h.state.import_running && h.state.import_cancel);
  EXPECT_EQ(h.state.imported_archive.get(), std::optional(recorded));
  // import_cancel stays set here. The real import below still succeeds, because claiming an import
  // clears the flag.
  h.state.import_running = false;

  // While a real import runs: a second one, the inspection and the deletions are refused.
  std::vector<std::string> refusals;
  bool once = false;
  h.shell.listen("import-progress", [&](const std::string&) {
    // Only the first report makes the calls; later ones would add more than the five refusals
    // expected below.
    if (std::exchange(once, true)) return;
    refusals.push_back(answer_error(h.import(v1[0], library)));
    refusals.push_back(answer_error(h.call("inspect_rar", {{"path", v1[0].string()}})));
    refusals.push_back(answer_error(h.call("delete_archive", {{"path", v1[0].string()}})));
    refusals.push_back(answer_error(h.call("delete_pack_files", {{"root", library.string()}})));
    refusals.push_back(answer_error(h.call("select_pack", {{"root", library.string()}})));
  });
  ASSERT_TRUE(h.import(v1[0], library));
  const std::string busy(kPackBusyText);
  // The second import gets its own text, while the other four commands share the busy text.
  EXPECT_EQ(refusals, (std::vector<std::string>{std::string(kImportRunningText), busy, busy, busy, busy}));
  // The refused calls inside did not disturb the running import, which still recorded its volumes
  // at the end.
  EXPECT_EQ(h.state.imported_archive.get(), std::optional(v1));
  EXPECT_FALSE(h.state.import_running);
}

TEST(ImportClaim, AStopRequestedAfterTheClaimSurvivesIt) {
  // The claim works on the state alone, so no shell or machine is needed.
  AppState state{platform::ProgramFolders{}};
  // Both flags are leftovers that the next claim has to clear.
  state.import_cancel = true;
  state.exit_after_import = true;
  EXPECT_FALSE(request_import_stop(state));  // nothing runs: the window just closes

  ASSERT_TRUE(claim_import(state));
  EXPECT_TRUE(state.import_running);
  // Had the claim kept the leftovers, the new import would cancel itself and end the program.
  EXPECT_FALSE(state.import_cancel || state.exit_after_import);
  EXPECT_TRUE(request_import_stop(state));
  // A second claim fails while one is held, and it must not wipe the stop request just made for
  // the running import.
  EXPECT_FALSE(claim_import(state));
  EXPECT_TRUE(state.import_cancel && state.exit_after_import);

}

// ---- Inspection ----

TEST(InspectCommand, ReportsTheListingTheDestinationAndTheOlderPack) {
  ImportHarness h;
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  // Two packs share the name v0 and differ in edition. The archive is FC 27, so only this one can
  // be reported as the older pack.
  h.known_pack(h.dir / "library" / "Pack Demo v0", true);
  h.known_pack(h.dir / "fc26" / "Pack Demo v0", false);
  // A recognisable number that must come back as dest_free.
  h.fake.disk_space.set(123456789);

  // The third volume is given, and the report still has to name the first.
  const Answer a = h.call("inspect_rar", {{"path", v1[2].string()}});
  ASSERT_TRUE(a.has_value()) << a.error();
  const core::OrderedJson report = *core::parse_json_strict_ordered(*a);
  std::vector<std::string> keys;
  for (const auto& [k, v] : report.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"archive", "dest_free", "dest_parent", "encrypted", "exists", "file_count",
                                            "game", "has_root_folder", "is_pack", "multi_volume", "older", "pack_name",
                                            "same_drive_as_library", "unpacked_size", "unsafe_entries", "volumes"}));
  EXPECT_EQ(report["archive"], v1[0].string());
  EXPECT_EQ(report["volumes"], core::OrderedJson(texts(v1)));
  // No game is installed on the fake machine, so the proposal falls back to the folder of the
  // archive.
  EXPECT_EQ(report["dest_parent"], (h.dir / "dl").string());
  EXPECT_EQ(report["dest_free"], 123456789);
  EXPECT_EQ(report["exists"], false);
  EXPECT_EQ(report["pack_name"], "Pack Demo v1");
  EXPECT_EQ(report["has_root_folder"], true);
  EXPECT_EQ(report["is_pack"], true);
  EXPECT_EQ(report["multi_volume"], true);
  EXPECT_EQ(report["game"], nullptr);
  // Null rather than false, as there is no game drive to compare with.
  EXPECT_EQ(report["same_drive_as_library"], nullptr);
  EXPECT_EQ(report["older"].dump(),
            core::OrderedJson({{"name", "Pack Demo v0"}, {"root", (h.dir / "library" / "Pack Demo v0").string()}}).dump());

  // A link at the destination counts even when its target is missing, as the import sees it.
  fs::create_symlink(h.dir / "nowhere", h.dir / "dl" / "Pack Demo v1");
  EXPECT_EQ(value_of(h.call("inspect_rar", {{"path", v1[0].string()}}))["exists"], true);
  // Import and inspection must agree here; otherwise the user would be told the name is free and
  // then be refused.
  EXPECT_EQ(answer_error(h.import(v1[0], h.dir / "dl")),
            import::ImportError::destination_exists(h.dir / "dl" / "Pack Demo v1").message());
  // Nothing was created through the dangling link.
  EXPECT_FALSE(fs::exists(h.dir / "nowhere"));
}

#ifndef _WIN32
// A FIFO chosen as the archive is answered at once, and the inspection and the import of a
// good archive after it are not refused.
TEST(InspectCommand, AFifoIsAnsweredAtOnceAndAGoodArchiveAfterIt) {
  ImportHarness h;
  const auto good = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  const fs::path fifo = h.dir / "dl" / "Pipe.rar";
  // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain open
  // would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string refused = "Không mở được file RAR \"" + fifo.string() + "\": Invalid argument (os error 22)";
  EXPECT_EQ(answer_error(h.call("inspect_rar", {{"path", fifo.string()}})), refused);
  EXPECT_EQ(answer_error(h.import(fifo, h.dir / "dl")), refused);
  EXPECT_EQ(value_of(h.call("inspect_rar", {{"path", good[0].string()}}))["pack_name"], "Pack Demo v1");
  // The import of the FIFO must have given up its claim, or this one would be refused as already
  // running.
  ASSERT_TRUE(h.import(good[0], h.dir / "lib").has_value());
  EXPECT_TRUE(fs::is_directory(h.dir / "lib" / "Pack Demo v1"));
}
#endif

TEST(InspectCommand, TheGameOfTheArchiveEditionProposesItsDrive) {
  ImportHarness h;
  // The game folder named by the registry as a Windows path, made here below the working folder.
  const fs::path cwd = fs::current_path();
  // Outside Windows "E:\Games\FC26" is an ordinary relative name with backslashes in it, so it is
  // only found while the scratch folder is the working folder.
  fs::current_path(h.dir.path());
  test::write_bytes(h.dir / "E:\\Games\\FC26" / "FC26.exe", "MZ");
  h.fake.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 26", "Install Dir", "E:\\Games\\FC26");
  const auto fc26 = test::make_rar_of(h.dir / "work", {{"Pack FC26/" + kMmExe, "exe"}}, h.dir / "p26.rar");
  const auto fc27 = test::make_rar_of(h.dir / "work", {{"Pack/" + kMmExe, "exe"}}, h.dir / "p27.rar");
  const core::Json r26 = value_of(h.call("inspect_rar", {{"path", fc26[0].string()}}));
  const core::Json r27 = value_of(h.call("inspect_rar", {{"path", fc27[0].string()}}));
  // Asked before the working folder is restored, since the game folder would not be found
  // afterwards.
  const auto drive = game_drive(h.machine, core::GameEdition::Fc26);
  // Restored before the expectations, so that later tests do not run in a folder that is about to
  // be deleted.
  fs::current_path(cwd);

  EXPECT_EQ(r26["game"], "FC26");
  // The install folder E:\Games\FC26 gives the drive E:\, and the proposed destination is built
  // below that drive.
  EXPECT_EQ(r26["dest_parent"], (fs::path("E:\\") / "Vantora" / "Bo mod").string());
  EXPECT_EQ(r26["same_drive_as_library"], true);
  EXPECT_EQ(drive, std::optional<std::string>("E:\\"));
  // Without an edition mark the archive is taken as FC 27, whose game is not installed.
  EXPECT_EQ(r27["game"], nullptr);
  // Only the FC 26 game is present, so this archive gets its own folder as the proposal.
  EXPECT_EQ(r27["dest_parent"], h.dir.path().string());
  EXPECT_EQ(r27["same_drive_as_library"], nullptr);
}

// ---- Pickers ----

TEST(Pickers, ShellDialogsWithTheirTitlesAndFilter) {
  ImportHarness h;
  // Answers are used up in call order; an empty one is a dialog the user dismissed. The last path
  // is not valid UTF-8.
  h.shell.dialog_answers = {std::nullopt, "/dl/Pack.part2.rar", std::nullopt, "/mods/Bộ mod", std::string("/x/\xFF.rar")};
  EXPECT_EQ(h.call("pick_rar"), Answer("null"));
  EXPECT_EQ(h.call("pick_rar"), Answer("\"/dl/Pack.part2.rar\""));
  EXPECT_EQ(h.call("pick_folder"), Answer("null"));
  EXPECT_EQ(h.call("pick_folder"), Answer("\"/mods/Bộ mod\""));
  // The byte FF can never occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, so that
  // the answer is still a valid JSON string.
  EXPECT_EQ(h.call("pick_rar"), Answer("\"/x/\xEF\xBF\xBD.rar\""));

  ASSERT_EQ(h.shell.dialogs.size(), 5u);
  const auto& file = h.shell.dialogs[0];
  EXPECT_EQ(file.kind, "file");
  EXPECT_EQ(file.title, "Chọn file RAR bản Mod");
  ASSERT_EQ(file.filters.size(), 1u);
  EXPECT_EQ(file.filters[0].name, "File RAR bản Mod");
  EXPECT_EQ(file.filters[0].extensions, std::vector<std::string>{"rar"});
  // The third call was the first pick_folder, hence index 2.
  EXPECT_EQ(h.shell.dialogs[2].kind, "folder");
  EXPECT_EQ(h.shell.dialogs[2].title, "Chọn thư mục");
}

// ---- Deletions ----

TEST(DeleteArchive, OnlyTheRecordedVolumes) {
  ImportHarness h;
  const auto v1 = h.pack_archive("Pack Demo v1", h.dir / "dl" / "Pack Demo v1.rar");
  ASSERT_EQ(v1.size(), 3u);
  const std::string only_recent = "Chỉ xoá được file RAR vừa giải nén.";
  // The archive exists, but no import has recorded it yet.
  EXPECT_EQ(answer_error(h.call("delete_archive", {{"path", v1[0].string()}})), only_recent);

  h.state.imported_archive.set(v1);
  // The set is addressed by its first volume alone; another volume is refused although it is in
  // the record.
  EXPECT_EQ(answer_error(h.call("delete_archive", {{"path", v1[1].string()}})), only_recent);
  // A volume that is already gone must not stop the removal of the others.
  fs::remove(v1[1]);  // deleted by hand already
  test::write_bytes(h.dir / "dl" / "other.rar", "x");
  // The trailing slash must not keep the path from matching the recorded one.
  EXPECT_EQ(h.call("delete_archive", {{"path", v1[0].string() + "/"}}), Answer("null"));
  EXPECT_EQ(entries_of(h.dir / "dl"), std::vector<std::string>{"other.rar"});
  EXPECT_EQ(h.state.imported_archive.get(), std::nullopt);
  // The record is used up by the deletion, so the same call is refused the second time.
  EXPECT_EQ(answer_error(h.call("delete_archive", {{"path", v1[0].string()}})), only_recent);
}

TEST(DeletePackFiles, RefusalsInOrderThenRemovalWithoutFollowingLinks) {
  ImportHarness h;
  const fs::path old_root = h.known_pack(h.dir / "library" / "Pack Demo v1", true);
  const fs::path current = h.known_pack(h.dir / "library" / "Pack Demo v2", true);
  test::write_bytes(h.dir / "outside" / "keep.txt", "keep");
  // A link inside the pack that leads out of it: removal has to delete the link and leave its
  // target alone.
  fs::create_directory_symlink(h.dir / "outside", old_root / "link");
  const core::Json args = {{"root", old_root.string()}};
  // The same call is repeated while only the surroundings change, so each message shows which
  // check answers first.
  auto refusal = [&] { return answer_error(h.call("delete_pack_files", args)); };

  EXPECT_EQ(refusal(), "Chỉ xoá được bản cũ vừa được thay.");
  h.state.replaced_pack.set(old_root);
  // The folder is now both the replaced and the selected pack, and the selection has to win.
  h.state.current_pack_slot.set(open_pack_at(old_root.string()));
  EXPECT_EQ(refusal(), "Không xoá bản Mod đang chọn.");
  h.state.current_pack_slot.set(open_pack_at(current.string()));
  h.fake.processes.add("explorer.exe");
  h.fake.processes.add("launcher.exe");
  EXPECT_EQ(refusal(), "Hãy tắt game, Mod Manager và Live Editor trước khi xoá.");
  // The processes added above are still running, yet the answer changes, so the check of the
  // folder comes before the check of the processes.
  fs::rename(old_root / "Main", h.dir / "moved");
  EXPECT_EQ(refusal(), "Thư mục này không còn là bản Mod.");
  // A pack whose root lies above the folder named.
  h.state.replaced_pack.set(current / "Main" / "mm");
  // The folder named lies inside a pack, so deleting it would tear a part out of that pack.
  EXPECT_EQ(answer_error(h.call("delete_pack_files", {{"root", (current / "Main" / "mm").string()}})),
            "Thư mục này không phải gốc bản Mod.");

  // Puts the pack back together, so that only a successful deletion remains to be tested.
  fs::rename(h.dir / "moved", old_root / "Main");
  h.state.replaced_pack.set(old_root);
  h.fake.processes.entries.clear();
  EXPECT_EQ(h.call("delete_pack_files", {{"root", old_root.string() + "/"}}), Answer("null"));
  // symlink_status does not follow links, so even a link left at this path would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(old_root)));
  EXPECT_EQ(core::read_file(h.dir / "outside" / "keep.txt"), "keep");
  EXPECT_EQ(h.state.replaced_pack.get(), std::nullopt);
  // Back to the first refusal, because the record was cleared with the folder.
  EXPECT_EQ(refusal(), "Chỉ xoá được bản cũ vừa được thay.");
}

// ---- The program, driven over the loopback host ----

core::OrderedJson reply_json(const test::LoopbackProgram::Reply& r) {
  EXPECT_EQ(r.status, 200) << r.body;
  // A body that is no JSON becomes a null value, so the caller's checks fail instead of reading an
  // empty result.
  return core::parse_json_strict_ordered(r.body).value_or(core::OrderedJson());
}

std::vector<std::string> progress_of(const std::vector<test::EventStream::Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.name == "import-progress") out.push_back(e.data);
  return out;
}

TEST(ImportProgram, InspectImportWithProgressCancelAndDeleteOverTheLoopbackHost) {
  fixtures::ScopedAppFolders env;
  test::ScratchDir dir;
  fs::create_directories(dir / "dl");
  // Three volumes of stored data, large enough that a cancel sent on the first progress report
  // arrives while the extraction runs.
  constexpr std::size_t kPart = 24 << 20;
  const std::string name = "Pack Demo v1";
  const auto volumes = test::make_rar_of(dir.path(),
                                         {{name + "/" + kMmExe, "exe"},
                                          {name + "/Main/mm/mod_cua_bo/a.fifamod", std::string(kPart, 'a')},
                                          {name + "/Main/mm/mod_cua_bo/b.fifamod", std::string(kPart, 'b')}},
                                         dir / "dl" / (name + ".rar"), {.volume_bytes = kPart});
  // Two files of 24 MiB would fill two volumes of that size; the entry headers and the 3-byte exe
  // push the set into a third.
  ASSERT_EQ(volumes.size(), 3u);
  // A file of the user's next to the archive, which neither the cancel nor the deletion may touch.
  test::write_bytes(dir / "dl" / "notes.txt", "mine");

  test::LoopbackProgram p(fs::path(VNK_BINARY_DIR) / "app" / "vantora", env.root(), {{"VNK_PACK", ""}});
  ASSERT_TRUE(p.started()) << p.address();
  test::EventStream stream(p);
  // The stream has to be connected before the import starts, or the first progress report could be
  // missed.
  ASSERT_TRUE(stream.wait_connected());
  auto import_body = [&](const fs::path& dest_parent) {
    return core::Json({{"path", volumes[1].string()}, {"destParent", dest_parent.string()}}).dump();
  };

  // The inspection proposes the archive's folder and lists the set.
  const core::OrderedJson report = reply_json(p.call("inspect_rar", core::Json({{"path", volumes[1].string()}}).dump()));
  EXPECT_EQ(report.size(), 16u);
  EXPECT_EQ(report["archive"], volumes[0].string());
  EXPECT_EQ(report["volumes"], core::OrderedJson(texts(volumes)));
  EXPECT_EQ(report["dest_parent"], (dir / "dl").string());
  EXPECT_EQ(report["pack_name"], name);
  EXPECT_EQ(report["exists"], false);
  EXPECT_EQ(report["is_pack"], true);
  // The destination comes from the report, so the imports below run in the folder that also holds
  // the archive.
  const fs::path dest_parent = core::path_from_utf8(report["dest_parent"].get<std::string>());

  // Cancelled on its first progress report: nothing is left in the destination folder.
  httplib::Client apart("127.0.0.1", p.port());
  // import_rar replies only when the import has ended, so it gets a client of its own and the test
  // can send the cancel meanwhile. This client is declared before the future, whose destructor
  // waits for the request, so it also outlives the request on an early return.
  apart.set_read_timeout(60, 0);
  auto cancelled = std::async(std::launch::async, [&] {
    return apart.Post("/ipc/import_rar", p.auth(), import_body(dest_parent),
                      "application/json");
  });
  // Waiting for a report proves that the extraction has begun before the cancel is sent.
  ASSERT_TRUE(stream.wait_for([](const auto& events) { return !progress_of(events).empty(); }));
  EXPECT_EQ(p.call("cancel_import").body, "null");
  const auto refused = cancelled.get();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(refused->body, core::Json({{"error", kCancelledText}}).dump());
  // The partly extracted pack folder is gone, while the volumes and the notes beside it remain.
  EXPECT_EQ(entries_of(dest_parent), (std::vector<std::string>{name + ".part1.rar", name + ".part2.rar",
                                                                    name + ".part3.rar", "notes.txt"}));

  // The import proper: progress up to done = total, the pack registered and selected.
  const std::size_t before = progress_of(stream.events()).size();
  const core::OrderedJson result = reply_json(p.call("import_rar", import_body(dest_parent)));
  EXPECT_EQ(result["root"], (dest_parent / name).string());
  EXPECT_EQ(result["archive"], volumes[0].string());
  EXPECT_EQ(result["pack_info"]["pack"]["name"], name);
  // Events travel on another connection than the reply and may arrive after it, so the last one
  // has to be waited for. Done is 2 × 25165824 + 3 = 50331651 bytes.
  ASSERT_TRUE(stream.wait_for([&](const auto& events) {
    const auto progress = progress_of(events);
    return progress.size() > before && progress.back().starts_with("{\"done_bytes\":" + std::to_string(2 * kPart + 3) + ",");
  }));
  const auto progress = progress_of(stream.events());
  // The exact text also fixes the order of the fields; the last report names the pack folder
  // instead of a file in it.
  EXPECT_EQ(progress.back(), "{\"done_bytes\":" + std::to_string(2 * kPart + 3) + ",\"total_bytes\":" +
                                 std::to_string(2 * kPart + 3) + ",\"current_file\":\"" + name + "\"}")
      << progress.back();
  const core::OrderedJson packs = reply_json(p.call("list_packs"));
  // A single pack shows that the cancelled import registered nothing.
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs[0]["root"], (dest_parent / name).string());
  EXPECT_EQ(packs[0]["current"], true);

  // The archive's volumes, and nothing else, are deleted on request.
  EXPECT_EQ(p.call("delete_archive", core::Json({{"path", volumes[1].string()}}).dump()).body,
            core::Json({{"error", "Chỉ xoá được file RAR vừa giải nén."}}).dump());
  EXPECT_EQ(p.call("delete_archive", core::Json({{"path", volumes[0].string()}}).dump()).body, "null");
  // The pack was extracted beside its own archive and must survive the removal of the volumes.
  EXPECT_EQ(entries_of(dest_parent), (std::vector<std::string>{name, "notes.txt"}));

  p.call("exit_app");
  EXPECT_EQ(p.wait_exit(), 0);
}

}  // namespace import_test
