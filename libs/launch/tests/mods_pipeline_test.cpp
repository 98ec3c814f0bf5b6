/*
 * Runs the launch of a pack from the guard to Mod Manager on a fake machine, and checks the JSON
 * forms of its steps and report. The fixture puts the pack, the library on drive C and the
 * LOCALAPPDATA folder under one scratch folder. run() calls launch_pack and gathers in seen_ the
 * steps handed to the callback, which can then be compared with the returned report. Tests change
 * the disk or the fake machine before a run and look at steps, warnings, started programs and the
 * clock. A failed guard ends the run after one step, while a Live Editor that cannot start still
 * lets Mod Manager be tried.
 */
#include <gtest/gtest.h>

#include "fake_machine.hpp"
#include "pack_files.hpp"
#include "support/game_tree.hpp"
#include "support/mods_fixtures.hpp"
#include "support/test_paths.hpp"
#include "vnk/core/files.hpp"
#include "vnk/launch/mods_pipeline.hpp"

using namespace vnk::launch;
using vnk::platform::FakeMachine;
using vnk::platform::StartFailure;
using vnk::test::PackTree;
using vnk::test::ScratchDir;
using vnk::test::tree_snapshot;
using vnk::test::write_bytes;
using vnk::test::write_pack_tree;

namespace {

using Started = std::vector<std::pair<fs::path, fs::path>>;

// Ids and titles in the order in which the report must list them; the ids are also what step()
// searches for. A new or moved step has to be entered here, and a new one also changes the two
// expected counts of 9 below.
const std::vector<std::pair<std::string, std::string>> kSteps = {
    {"guard", "Kiểm tra điều kiện mở"},
    {"copy_squads", "Chép file đội hình (Squads)"},
    {"find_library", "Tìm kho mod"},
    {"install_mods", "Nạp mod vào kho"},
    {"verify_hashes", "Kiểm tra mã băm SHA-256 mod"},
    {"check_profile", "Kiểm tra profile Mod Manager"},
    {"configure_le", "Cấu hình Live Editor"},
    {"launch_le", "Mở Live Editor"},
    {"launch_mm", "Mở FIFA Mod Manager"},
};

// A nested FC 27 pack with Live Editor, two squad files and one mod; drive C holds the library.
class LaunchPack : public ::testing::Test {
 protected:
  LaunchPack() {
    PackTree tree;
    tree.ma_goi = "P1";
    tree.live_editor = true;
    tree.squads = {"Squads20250101", "squads_b"};
    // The original profile and the active one get the same content, naming the pack's only mod. In
    // this state the full run expects check_profile to end as Done.
    tree.mm_files["profile_goc_cua_bo.json"] = vnk::test::profile_json("FC27", {"a.fifamod"});
    tree.mm_files["FIFA Mod Manager.json"] = vnk::test::profile_json("FC27", {"a.fifamod"});
    main_ = write_pack_tree(tmp_ / "pack", tree);
    mm_ = main_ / "mm";
    write_bytes(mm_ / "mod_cua_bo" / "P1" / "a.fifamod", "AAAA");
    // This is the only mods folder on the only drive, so find_library settles on it and reports
    // that it was found as the single folder.
    library_ = tmp_ / "c" / "FIFA Mod Manager" / "Mods" / "FC27";
    fs::create_directories(library_);
    m_.drives.add('C', tmp_ / "c");
    m_.environment.set("LOCALAPPDATA", (tmp_ / "local").string());
    // The folder is not created here. The copy step has to make it, and a test can take its
    // absence as proof that no squad file was copied.
    settings_ = tmp_ / "local" / "EA SPORTS FC 27" / "settings";
    pack_ = open_pack(tmp_ / "pack").value();
  }
  LaunchReport run(bool skip_le = false, LaunchOptions options = {}) {
    // pack_ is opened once, in the constructor, so its squad list would go stale when a test adds
    // or deletes squad files. It is built again from the disk before each run, from these three
    // names only; a squad file with another name would not be seen.
    pack_.squads.clear();
    for (const char* name : {"Squads20250101", "squads_b", "squads_c"})
      if (fs::exists(mm_ / vnk::core::path_from_utf8(name))) pack_.squads.push_back(mm_ / vnk::core::path_from_utf8(name));
    LaunchContext context{m_.machine(), tmp_ / "le_data", [](const fs::path& dir) -> std::optional<fs::path> {
                            // The name is matched ignoring case, so a LAUNCHER.EXE is found too. A
                            // folder of that name counts as no launcher.
                            auto f = find_entry_ignoring_case(dir, "Launcher.exe");
                            return f && fs::is_regular_file(*f) ? f : std::nullopt;
                          }};
    // Emptied so that seen_ holds the steps of the latest run alone.
    seen_.clear();
    return launch_pack(pack_, skip_le, options, [&](const LaunchStep& s) { seen_.push_back(s); }, context);
  }
  static std::vector<std::string> ids(const LaunchReport& r) {
    std::vector<std::string> out;
    for (const auto& s : r.steps) out.push_back(s.id);
    return out;
  }
  // The reference points into the report passed in, so it must not be used after that report is
  // gone or has been assigned anew.
  const LaunchStep& step(const LaunchReport& r, std::string_view id) {
    for (const auto& s : r.steps)
      if (s.id == id) return s;
    // A static object gives the function something to return when the id is missing. ADD_FAILURE
    // marks the test as failed but lets it run on, so the caller still needs a valid reference.
    static LaunchStep none;
    ADD_FAILURE() << "no step " << id;
    return none;
  }
  std::string q(const fs::path& p) { return "\"" + p.string() + "\""; }

  ScratchDir tmp_;
  FakeMachine m_;
  fs::path main_, mm_, library_, settings_;
  PackInfo pack_;
  std::vector<LaunchStep> seen_;
};

TEST_F(LaunchPack, NineStepsInOrderEachHandedOnAtOnce) {
  const auto before = m_.clock.steady_now();
  LaunchReport r = run();
  // An ASSERT is needed here because the loop below indexes r.steps by the length of kSteps; a
  // shorter report would be read past its end.
  ASSERT_EQ(r.steps.size(), 9u);
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    EXPECT_EQ(r.steps[i].id, kSteps[i].first);
    EXPECT_EQ(r.steps[i].title, kSteps[i].second);
  }
  // The callback must have received the same steps, in the same order and with the same final
  // texts, as the report returns.
  EXPECT_EQ(seen_, r.steps);
  for (const auto& s : r.steps) EXPECT_EQ(s.status, StepStatus::Done) << s.id << ": " << s.detail;
  EXPECT_TRUE(r.warnings.empty());

  const fs::path launcher = main_ / "le" / "Launcher.exe";
  const fs::path exe = mm_ / "FIFA Mod Manager.exe";
  EXPECT_EQ(r.launched, (std::vector<fs::path>{launcher, exe}));
  // Each entry pairs a program with its working folder: the launcher starts in le and Mod Manager
  // in mm.
  EXPECT_EQ(m_.programs.started(), (Started{{launcher, main_ / "le"}, {exe, mm_}}));
  // The fake clock moves by the 2 seconds waited after Live Editor and by nothing else in the run,
  // so the test itself does not have to wait for them.
  EXPECT_EQ(m_.clock.steady_now() - before, std::chrono::milliseconds(2000));

  EXPECT_EQ(step(r, "guard").detail, "FIFA Mod Manager chưa chạy và đã sẵn sàng.");
  EXPECT_EQ(step(r, "copy_squads").detail,
            "Đã chép đội hình vào " + q(settings_) + ": Squads20250101, squads_b.");
  EXPECT_EQ(vnk::core::read_file(settings_ / "squads_b").value_or(""), "squad data");
  EXPECT_EQ(step(r, "find_library").detail, "Kho mod: " + q(library_) + " (tìm theo thư mục kho duy nhất).");
  EXPECT_TRUE(fs::equivalent(library_ / "a.fifamod", mm_ / "mod_cua_bo" / "P1" / "a.fifamod"));
  EXPECT_EQ(step(r, "configure_le").detail, "Live Editor: đã tạo cấu hình, tắt hộp cảnh báo lúc mở.");
  EXPECT_TRUE(fs::exists(tmp_ / "le_data" / "le_config.json"));
  EXPECT_EQ(step(r, "launch_le").detail, "Đã mở Live Editor (" + launcher.string() + ") và chờ 2 giây.");
  EXPECT_EQ(step(r, "launch_mm").detail, "Đã mở FIFA Mod Manager (" + exe.string() + ").");
}

TEST_F(LaunchPack, GuardStopsTheRun) {
  m_.processes.add("FIFA Mod Manager.exe (2)");  // longer: another program
  // The process name matches although its letter case differs from that of the executable.
  m_.processes.add("fifa mod manager.EXE");
  // Now two conditions fail at once. The first run reports the open program, so that is checked
  // before the missing executable.
  fs::remove(mm_ / "FIFA Mod Manager.exe");
  LaunchReport r = run();
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].status, StepStatus::Error);
  EXPECT_EQ(r.steps[0].detail, "FIFA Mod Manager đang mở. Hãy đóng cửa sổ Mod Manager cũ rồi thử lại.");
  EXPECT_EQ(r.warnings, std::vector<std::string>{r.steps[0].detail});
  EXPECT_EQ(seen_.size(), 1u);

  // This takes away the real match and leaves the longer name, which does not count as Mod
  // Manager, so the guard gets as far as the missing executable.
  m_.processes.entries.pop_back();
  r = run();
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].detail,
            "Không tìm thấy " + q(mm_ / "FIFA Mod Manager.exe") + ". Hãy giải nén lại đầy đủ bản Mod.");
  EXPECT_EQ(r.warnings.size(), 1u);
  EXPECT_TRUE(m_.programs.started().empty());
  // No settings folder means that the run ended before the squad step.
  EXPECT_FALSE(fs::exists(settings_));
}

TEST_F(LaunchPack, SquadCopies) {
  // A later launch replaces the copies of an earlier one.
  ASSERT_EQ(step(run(true), "copy_squads").status, StepStatus::Done);
  ASSERT_TRUE(vnk::core::write_file(mm_ / "squads_b", "newer squad data"));
  LaunchReport again = run(true);
  EXPECT_EQ(step(again, "copy_squads").status, StepStatus::Done) << step(again, "copy_squads").detail;
  EXPECT_EQ(vnk::core::read_file(settings_ / "squads_b").value_or(""), "newer squad data");
  // The name must be free before a folder can take it. The entry x makes that folder non-empty, so
  // a plain delete cannot clear the way for the copy.
  fs::remove(settings_ / "squads_b");

  // One squad file cannot be copied: a folder of its name stands in the settings folder.
  fs::create_directories(settings_ / "squads_b" / "x");
  LaunchReport r = run(true);
  const LaunchStep& s = step(r, "copy_squads");
  EXPECT_EQ(s.status, StepStatus::Warn);
  EXPECT_EQ(s.detail, "Đã chép: [Squads20250101]; không chép được: [squads_b].");
  // The file that could be copied causes no warning; the one that could not is named here and also
  // in the step's text.
  EXPECT_EQ(r.warnings, std::vector<std::string>{"Không chép được \"squads_b\" vào thư mục settings của game (game đang "
                                                 "mở, file chỉ-đọc hoặc bị chặn)."});

  m_.environment.vars.erase("LOCALAPPDATA");
  r = run(true);
  EXPECT_EQ(step(r, "copy_squads").status, StepStatus::Warn);
  EXPECT_EQ(r.warnings,
            std::vector<std::string>{"Không xác định được thư mục AppData (LOCALAPPDATA), bỏ qua bước chép Squads."});

  // No squad files: skipped before LOCALAPPDATA is asked for.
  fs::remove(mm_ / "Squads20250101");
  fs::remove(mm_ / "squads_b");
  // LOCALAPPDATA is still unset, but unlike the run before, this one gives no warning.
  r = run(true);
  EXPECT_EQ(step(r, "copy_squads").status, StepStatus::Skipped);
  EXPECT_EQ(step(r, "copy_squads").detail, "Bản Mod này không kèm file đội hình, bỏ qua bước chép Squads.");
  EXPECT_TRUE(r.warnings.empty());

  write_bytes(mm_ / "squads_c", "s");
  // A regular file stands where a folder is needed, so the settings folder below it cannot be
  // created. squads_c is there to give the step something to copy, as otherwise it would be
  // skipped first.
  write_bytes(tmp_ / "blocked", "x");
  m_.environment.set("LOCALAPPDATA", (tmp_ / "blocked").string());
  r = run(true);
  EXPECT_EQ(step(r, "copy_squads").detail, "Không tạo được thư mục settings " +
                                               q(tmp_ / "blocked" / "EA SPORTS FC 27" / "settings") +
                                               " (Not a directory (os error 20)).");
  EXPECT_EQ(r.warnings.size(), 1u);
}

TEST_F(LaunchPack, WithoutLiveEditor) {
  LaunchReport r = run(true);
  // The two Live Editor steps stay in the report as Skipped instead of being left out.
  EXPECT_EQ(step(r, "configure_le").status, StepStatus::Skipped);
  EXPECT_EQ(step(r, "configure_le").detail, "Chế độ không dùng Live Editor, bỏ qua cấu hình Live Editor.");
  EXPECT_EQ(step(r, "launch_le").status, StepStatus::Skipped);
  EXPECT_EQ(step(r, "launch_le").detail, "Chế độ không dùng Live Editor, bỏ qua Launcher.exe.");
  EXPECT_EQ(r.launched, std::vector<fs::path>{mm_ / "FIFA Mod Manager.exe"});
  // The configuration would be written to this folder, so its absence shows that configure_le did
  // no work.
  EXPECT_FALSE(fs::exists(tmp_ / "le_data"));
}

TEST_F(LaunchPack, DryRunChangesAndStartsNothing) {
  // The snapshot covers the whole scratch folder: pack, library, settings and Live Editor data. A
  // file written to any of them would make the comparison fail.
  const auto before = tree_snapshot(tmp_.path());
  // The first option is left empty, so the launcher is taken from the pack's own le folder; the
  // second asks for the dry run.
  LaunchReport r = run(false, {std::nullopt, true});
  EXPECT_EQ(tree_snapshot(tmp_.path()), before);
  EXPECT_EQ(ids(r).size(), 9u);
  EXPECT_TRUE(r.launched.empty());
  EXPECT_TRUE(m_.programs.started().empty());
  EXPECT_EQ(step(r, "copy_squads").detail,
            "Dry-run: sẽ chép 2 file đội hình (Squads20250101, squads_b) vào " + q(settings_) + ".");
  EXPECT_EQ(step(r, "launch_le").detail, "Dry-run: sẽ mở " + q(main_ / "le" / "Launcher.exe") + " tại thư mục " +
                                             q(main_ / "le") + " và chờ 2 giây.");
  EXPECT_EQ(step(r, "launch_mm").detail,
            "Dry-run: sẽ mở " + q(mm_ / "FIFA Mod Manager.exe") + " tại thư mục " + q(mm_) + ".");
  // Only the start of these two texts is compared, so their remaining wording is not fixed by this
  // test.
  for (const char* id : {"install_mods", "configure_le"})
    EXPECT_TRUE(step(r, id).detail.starts_with("Dry-run")) << id << ": " << step(r, id).detail;

  // The launcher is missing: a warning, and Mod Manager still reports its dry-run text.
  fs::remove(main_ / "le" / "Launcher.exe");
  r = run(false, {std::nullopt, true});
  const std::string missing =
      "Không tìm thấy " + q(main_ / "le" / "Launcher.exe") + " (có thể bị phần mềm diệt virus xoá). Bỏ qua Live Editor.";
  EXPECT_EQ(step(r, "launch_le").status, StepStatus::Warn);
  EXPECT_EQ(step(r, "launch_le").detail, missing);
  EXPECT_EQ(r.warnings, std::vector<std::string>{missing});
  EXPECT_TRUE(step(r, "launch_mm").detail.starts_with("Dry-run: sẽ mở "));
}

TEST_F(LaunchPack, FailedStarts) {
  // This folder lies outside the pack and takes the place of the pack's le folder. Failures are
  // registered by path and the pack's own launcher has none, so the refusal expected below can
  // come only from the chosen folder.
  const fs::path chosen = tmp_ / "FC 27 Live Editor";
  write_bytes(chosen / "LAUNCHER.EXE", "MZ");
  m_.programs.failures[chosen / "LAUNCHER.EXE"] = StartFailure{StartFailure::Kind::ElevationRefused, 0, ""};
#ifdef _WIN32
  // Names that differ only in case name one file there: the launcher is found under its usual name.
  m_.programs.failures[chosen / "Launcher.exe"] = StartFailure{StartFailure::Kind::ElevationRefused, 0, ""};
#endif
  // A System failure brings its own message, which is quoted in the step's text. The refused
  // elevation above has an empty one, and the step words the reason itself.
  m_.programs.failures[mm_ / "FIFA Mod Manager.exe"] = StartFailure{StartFailure::Kind::System, 0, "Access is denied."};
  const auto before = m_.clock.steady_now();
  LaunchReport r = run(false, {chosen, false});
  const std::string le = "Không mở được Live Editor (Bạn đã bấm Không ở hộp hỏi quyền Admin (UAC), nên Live Editor "
                         "không mở được.). Bỏ qua Live Editor.";
  EXPECT_EQ(step(r, "launch_le").status, StepStatus::Warn);
  EXPECT_EQ(step(r, "launch_le").detail, le);
  EXPECT_EQ(step(r, "launch_mm").status, StepStatus::Error);
  EXPECT_EQ(step(r, "launch_mm").detail, "Không mở được FIFA Mod Manager (Access is denied.).");
  EXPECT_EQ(r.warnings, (std::vector<std::string>{le, "Không mở được FIFA Mod Manager (Access is denied.)."}));
  EXPECT_TRUE(r.launched.empty());
  // The 2 seconds are waited only after Live Editor has started, so a refused start leaves the
  // clock where it was.
  EXPECT_EQ(m_.clock.steady_now(), before);
}

TEST(LaunchStepJson, EventOrderAndEscapes) {
  // Covers the quote, the backslash, newline and tab, a control character without a short escape,
  // and UTF-8 letters, which are written unchanged. The blank after \x01 ends the hex escape in
  // the literal; hex digits directly behind it would be read as part of it.
  const LaunchStep step{"mods", "", StepStatus::Warn, "a\"b\\c\nd\te\x01 Đã xong"};
  // The keys of a single step stand as id, title, status, detail, whereas the report below sorts
  // its keys by name.
  EXPECT_EQ(vnk::core::json_compact(launch_step_json(step)),
            "{\"id\":\"mods\",\"title\":\"\",\"status\":\"warn\",\"detail\":\"a\\\"b\\\\c\\nd\\te\\u0001 Đã xong\"}");
  EXPECT_EQ(launch_step_json({"guard", "t", StepStatus::Done, ""})["status"], "done");
}

TEST(LaunchReportJson, SortedKeysAndStatusWords) {
  LaunchReport r;
  r.steps = {{"guard", "Kiểm tra điều kiện mở", StepStatus::Error, "x"},
             {"copy_squads", "t", StepStatus::Skipped, "y"}};
  r.warnings = {"x"};
  auto j = serialize_launch_report(r);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->dump(),
            R"({"launched":[],"steps":[{"detail":"x","id":"guard","status":"error","title":"Kiểm tra điều kiện mở"},)"
            R"({"detail":"y","id":"copy_squads","status":"skipped","title":"t"}],"warnings":["x"]})");
  r.launched = {fs::path("/le/Launcher.exe")};
  EXPECT_EQ(serialize_launch_report(r)->at("launched"), vnk::core::Json::array({"/le/Launcher.exe"}));
  r.launched.push_back(vnk::test::invalid_path("/bad", ".exe"));
  // One path that cannot be written as text makes the whole report fail, even though the entry
  // before it is good.
  EXPECT_FALSE(serialize_launch_report(r));
}

}  // namespace
