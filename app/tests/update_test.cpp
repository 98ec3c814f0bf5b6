// The update check, the pending update with its gate and announcement, and the install.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "update/update.hpp"
#include "program/error_log.hpp"
#include "update_harness.hpp"
#include "vnk/update/updater.hpp"

using namespace vnk;
using namespace vnk::app;

namespace update_test {

using fixtures::answer_error;
using fixtures::UpdateHarness;

// Turning the whole UpdateInfo into compact JSON lets one string comparison cover its members
// together, nulls included, and lets a row hold either an answer or an error text.
std::string info_text(const UpdateInfo& i) { return core::json_compact(update_info_json(i)); }

TEST(UpdateCheck, FeedVersionsDatesAndFailures) {
  UpdateHarness h;
  const std::string sig = "c2ln";
  struct Case {
    const char* what;
    std::string version;
    // Feed members handed to put_feed beside the version and signature. The rows use them to
    // change the date, null a member or replace the platform list.
    core::Json members;
    // A status other than 200 makes the loop replace the feed with a bare "{}" answer of that
    // status.
    int status = 200;
    std::string want;  // the UpdateInfo's JSON, or the error text
  } cases[] = {
      {"the running version", "0.1.24", {}, 200, R"({"available":false,"current":"0.1.24","version":null,"notes":null,"date":null})"},
      {"a lower version", "0.1.23", {}, 200, R"({"available":false,"current":"0.1.24","version":null,"notes":null,"date":null})"},
      {"a pre-release of the running version", "0.1.24-rc.1", {}, 200,
       R"({"available":false,"current":"0.1.24","version":null,"notes":null,"date":null})"},
      {"a higher version", "0.1.25", {}, 200,
       R"({"available":true,"current":"0.1.24","version":"0.1.25","notes":"- Sửa lỗi\n- Nhanh hơn","date":"2026-12-10T08:00:00Z"})"},
      {"a pre-release of the next version", "0.1.25-rc.1", {}, 200,
       R"({"available":true,"current":"0.1.24","version":"0.1.25-rc.1","notes":"- Sửa lỗi\n- Nhanh hơn","date":"2026-12-10T08:00:00Z"})"},
      {"a build part", "0.1.24+7", {}, 200,
       R"({"available":true,"current":"0.1.24","version":"0.1.24+7","notes":"- Sửa lỗi\n- Nhanh hơn","date":"2026-12-10T08:00:00Z"})"},
      {"the date as written, no notes", "0.2.0", {{"pub_date", "2026-12-10T15:00:00.50+07:00"}, {"notes", nullptr}}, 200,
       R"({"available":true,"current":"0.1.24","version":"0.2.0","notes":null,"date":"2026-12-10T15:00:00.50+07:00"})"},
      {"no date", "0.2.0", {{"pub_date", nullptr}}, 200,
       R"({"available":true,"current":"0.1.24","version":"0.2.0","notes":"- Sửa lỗi\n- Nhanh hơn","date":null})"},
      {"an unreadable date", "0.2.0", {{"pub_date", "10/12/2026"}}, 200, std::string(kCannotCheckText)},
      {"no entry for this machine", "0.2.0", {{"platforms", {{"windows-x86_64", {{"url", "https://x/s.exe"}, {"signature", sig}}}}}},
       200, std::string(kNoPackageText)},
      {"the feed in maintenance", "0.2.0", {}, 503, std::string(kCannotCheckText)},
      {"not a version", "latest", {}, 200, std::string(kCannotCheckText)},
  };
  // One harness serves all the rows, so each row must put its own feed before it checks.
  for (const Case& c : cases) {
    h.put_feed(c.version, sig, c.members);
    // This has to come after put_feed: both write the answer at the feed's path, and the later one
    // counts.
    if (c.status != 200) h.site.put(fixtures::kFeedPath, {c.status, "{}"});
    auto got = check_for_update(h.app, std::nullopt);
    // Success and failure share the `want` column. A check that fails where an answer was expected
    // shows its error text in the mismatch, and the other way round.
    EXPECT_EQ(got ? info_text(*got) : got.error(), c.want) << c.what;
  }
  // A top-level installer serves every machine.
  h.site.put(fixtures::kFeedPath, {200, R"({"version":"0.2.0","url":"https://x/s.exe","signature":"c2ln"})"});
  EXPECT_TRUE(check_for_update(h.app, std::nullopt).value().available);
  EXPECT_EQ(h.site.last_header(fixtures::kFeedPath, "Accept"), "application/json");

  // Nothing is expected to listen on port 1, so the connection itself fails, and that must read
  // the same as an unusable feed. It stays last because it takes the harness's site out of the
  // endpoints.
  h.app.services.site.updater.endpoints = {"https://127.0.0.1:1/app/latest.json"};
  EXPECT_EQ(check_for_update(h.app, std::nullopt).error(), kCannotCheckText);
  // Several checks above found an update, yet no event went out: check_for_update alone announces
  // nothing. Announcing belongs to the check_update command and to run_update_check, tested below.
  EXPECT_TRUE(h.shell.events.empty());
}

TEST(UpdateCheck, AFoundUpdateIsPendingAnnouncedAndGates) {
  UpdateHarness h;
  // Before a check has found something the status is the JSON text null, not an error.
  EXPECT_EQ(*h.call("get_update_status"), "null");
  h.put_feed("0.2.0", "c2ln");
  auto answer = h.call("check_update");
  ASSERT_TRUE(answer) << answer.error();
  // The command's answer, the stored status and the event's payload must be the same text, so that
  // a window may take the update from whichever it sees first.
  EXPECT_EQ(*h.call("get_update_status"), *answer);
  EXPECT_EQ(h.events_named("update-available"), std::vector<std::string>{*answer});
  // While an update is pending these two commands answer with the gate's text instead of anything
  // about the path "x"; pack_info below still goes through.
  EXPECT_EQ(answer_error(h.call("analyze_save", {{"path", "x"}})), kUpdateRequiredText);
  EXPECT_EQ(answer_error(h.call("select_pack", {{"root", "x"}})), kUpdateRequiredText);
  EXPECT_TRUE(h.call("pack_info"));

  h.put_feed("0.1.24", "c2ln");  // rolled back: the pending update stays
  // The answer tells what the feed says now, while the status keeps what was found before. Here
  // they differ: the answer has no update, the status still holds 0.2.0.
  EXPECT_NE(h.call("check_update")->find(R"("available":false)"), std::string::npos);
  EXPECT_EQ(*h.call("get_update_status"), *answer);
  h.put_feed("0.3.0", "c2ln");
  ASSERT_TRUE(h.call("check_update"));
  EXPECT_NE(h.call("get_update_status")->find(R"("version":"0.3.0")"), std::string::npos);
  // One event for 0.2.0 and one for 0.3.0, which replaced it as the pending update; the check of
  // the rolled-back feed in between added none.
  EXPECT_EQ(h.events_named("update-available").size(), 2u);
}

TEST(UpdateCheck, HeldBackWhileAnImportRuns) {
  UpdateHarness h;
  h.put_feed("0.2.0", "c2ln");
  h.state.import_running = true;
  auto answer = h.call("check_update");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_NE(answer->find(R"("available":true)"), std::string::npos);
  // The command has already answered, while the announcement waits in a background look. The
  // harness's sleeper holds that look in its sleep, so the state in between can be examined
  // without a race.
  ASSERT_TRUE(h.sleeper.wait_for_sleeps(1));
  // A true gate lets commands through. The found update must not bar them until the import has
  // ended.
  EXPECT_TRUE(update_gate(h.state));
  EXPECT_TRUE(h.events_named("update-available").empty());
  // The flag must drop before the sleep is released. Otherwise the next look still finds the
  // import running and sleeps again, and the single sleep expected at the end no longer holds.
  h.state.import_running = false;
  h.sleeper.release_one();  // the look 0.3 s later finds the import ended
  // The event comes from the background look, so the test has to wait for it. The gate is read
  // only afterwards: it must already be shut when the announcement is out.
  EXPECT_TRUE(h.shell.wait_for([&] { return !h.shell.events.empty(); }));
  EXPECT_FALSE(update_gate(h.state));
  EXPECT_EQ(h.events_named("update-available"), std::vector<std::string>{*answer});
  EXPECT_EQ(h.sleeper.sleeps(), std::vector<std::chrono::milliseconds>{kImportLook});
}

TEST(UpdateCheck, TheAutomaticCheckAsksNothingWhilePending) {
  UpdateHarness h;
  h.put_feed("0.2.0", "c2ln");
  // Overwrites the feed put just above, so the first check meets a 503.
  h.site.put(fixtures::kFeedPath, {503, ""});
  run_update_check(h.app, std::nullopt);  // a failure leaves no trace
  EXPECT_TRUE(update_gate(h.state));
  h.put_feed("0.2.0", "c2ln");
  run_update_check(h.app, std::nullopt);
  EXPECT_FALSE(update_gate(h.state));
  // One request from the failed check and one from the successful one. The third run finds an
  // update pending and returns without asking, so the count stays at 2 and no second event
  // follows.
  EXPECT_EQ(h.site.hits(fixtures::kFeedPath), 2);
  run_update_check(h.app, std::nullopt);
  EXPECT_EQ(h.site.hits(fixtures::kFeedPath), 2);
  EXPECT_EQ(h.events_named("update-available").size(), 1u);
}

struct Progress {
  std::uint64_t downloaded;
  // Kept as JSON because the total is null while the download's length is unknown.
  core::Json total;
};
std::vector<Progress> progress_events(UpdateHarness& h) {
  std::vector<Progress> out;
  for (const std::string& p : h.events_named("update-progress")) {
    // A payload that is not strict JSON, or that lacks a member, throws here and so fails the test
    // rather than passing unnoticed.
    auto j = core::parse_json_strict(p).value();
    out.push_back({j.at("downloaded").get<std::uint64_t>(), j.at("total")});
  }
  return out;
}

TEST(UpdateInstall, AVerifiedInstallerStartsPassivelyAndTheProgramMakesWayForIt) {
  // The second round sends no length, which changes the totals reported during the download but
  // nothing about the start of the installer.
  for (bool with_length : {true, false}) {
    UpdateHarness h;
    test::SiteAnswer answer;
    answer.with_length = with_length;
    // Small pieces make the download arrive in several steps, so that there is progress to report
    // before the end.
    answer.piece = 500;
    const std::string installer = h.publish("0.2.0", answer);
    auto done = h.call("install_update");
    ASSERT_TRUE(done) << done.error();
    // An ASSERT, since the first start is indexed below.
    ASSERT_EQ(h.starts.created().size(), 1u);
    EXPECT_TRUE(h.starts.opened().empty());
    const auto start = h.starts.created()[0];
    EXPECT_EQ(start.args, std::vector<std::string>{"/passive"});
    // The downloaded file must still be there, byte for byte, after the command has returned,
    // because the installer runs from it. That is why the test removes the folder itself at the
    // end of the round.
    EXPECT_EQ(core::read_file(start.program).value_or(""), installer);
    const auto folder = start.program.parent_path();
    EXPECT_EQ(start.working_dir, folder);
    // Masking with perms::all leaves just the permission bits. The folder must belong to its owner
    // alone, so that no other user can swap the installer before it starts.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_EQ(h.cleanups, 1);
    // The program's next start waits for the installer's end, from the installer's folder; this
    // instance ends at once rather than starting its old file again.
    EXPECT_EQ(h.relauncher.calls(), (std::vector<std::pair<bool, std::filesystem::path>>{{true, folder}}));
    EXPECT_EQ(h.shell.exit_codes, std::vector<int>{0});
    EXPECT_EQ(h.shell.restarts, 0);
    EXPECT_EQ(h.site.last_header(fixtures::kInstallerPath, "Accept"), "application/octet-stream");
    // The fake clock stands still: the first piece, the completing one and the final event.
    auto events = progress_events(h);
    // Guards front(), back() and the index size() - 2 below. Without a length, two events are
    // enough: the first piece and the final one.
    ASSERT_GE(events.size(), 2u);
    EXPECT_GT(events.front().downloaded, 0u);
    EXPECT_EQ(events.back().downloaded, installer.size());
    // The final event gives the real size as its total even when no length was announced.
    EXPECT_EQ(events.back().total, installer.size());
    // The last event is left out, as its total is known in both rounds.
    for (std::size_t i = 0; i + 1 < events.size(); ++i)
      EXPECT_EQ(events[i].total, with_length ? core::Json(installer.size()) : core::Json(nullptr)) << i;
    // Reaching the announced length sends an event even though the clock has not moved. Without a
    // length no piece can be recognised as the last, so that round has no such event.
    if (with_length) EXPECT_EQ(events[events.size() - 2].downloaded, installer.size());
    std::filesystem::remove_all(folder);
  }
}

TEST(UpdateInstall, RefusalsAndFailuresLeaveNothingRunning) {
  UpdateHarness h;
  // Runs the install against whatever the caller has just published. The harness is shared, so a
  // start, restart or exit caused by one case also fails the cases after it.
  auto refused = [&](const char* what, const std::string& want) {
    EXPECT_EQ(answer_error(h.call("install_update")), want) << what;
    EXPECT_TRUE(h.starts.created().empty()) << what;
    EXPECT_EQ(h.shell.restarts, 0) << what;
    EXPECT_TRUE(h.shell.exit_codes.empty()) << what;
  };
  h.publish("0.2.0");
  h.state.import_running = true;
  refused("an import runs", std::string(kInstallDuringImportText));
  h.state.import_running = false;

  h.publish("0.2.0", {}, &fixtures::update_keys().other);
  refused("signed with another key", std::string(kBadSignatureText));
  h.publish("0.2.0", {}, nullptr, "timestamp:1");
  refused("no version in the trusted comment", std::string(kBadSignatureText));
  // The signed comment must name the version the feed offers, 0.2.0 here. Otherwise a properly
  // signed older installer could be passed off as a newer one.
  h.publish("0.2.0", {}, nullptr, "version:0.1.9");
  refused("another version in the trusted comment", std::string(kBadSignatureText));
  // The install reads the feed itself: no check ran before it, yet it sees that 0.1.24 is the
  // running version.
  h.publish("0.1.24");
  refused("the feed rolled back", std::string(kAlreadyNewestText));
  h.publish("0.2.0", {404});
  refused("the installer is gone", std::string(kDownloadFailedText));
  h.publish("0.2.0", {503});
  refused("the server is busy", std::string(kDownloadFailedText));
  h.publish("0.2.0");
  // Replaces the feed just published with one whose platform list is empty, so the refusal comes
  // from the missing entry and not from a missing installer.
  h.put_feed("0.2.0", "c2ln", {{"platforms", core::Json::object()}});
  refused("no installer for this machine", std::string(kNoPackageText));

  test::SiteAnswer mid;
  mid.piece = 500;
  // The flag is still clear when the install begins and goes up once 1000 bytes are out. The
  // refusal therefore proves that the import is looked for again after the download started.
  mid.before_piece = [&](std::size_t sent) {
    if (sent >= 1000) h.state.import_running = true;
  };
  h.publish("0.2.0", mid);
  refused("an import started during the download", std::string(kInstallDuringImportText));
  h.state.import_running = false;
  // Cleanup comes with a started installer, so none of the refusals above may have run it.
  EXPECT_EQ(h.cleanups, 0);
}

TEST(UpdateInstall, OneAtATime) {
  UpdateHarness h;
  std::promise<void> reached, go;
  // A shared future can be copied, which the callback needs: std::function requires a copyable
  // target, and a plain future can only be moved.
  auto go_future = go.get_future().share();
  test::SiteAnswer held;
  held.piece = 1000;
  held.before_piece = [&, go_future](std::size_t sent) {
    // With pieces of 1000 bytes `sent` runs 0, 1000, 2000 and so on, so the rest runs once. A
    // second set_value on the same promise would throw.
    if (sent != 1000) return;
    reached.set_value();
    go_future.wait();
  };
  h.publish("0.2.0", held);
  auto first = std::async(std::launch::async, [&] { return h.call("install_update"); });
  // Without this wait the second call could come first and become the install that runs.
  reached.get_future().wait();
  // Must not become an ASSERT: returning before go.set_value() would leave the destructor of
  // `first` waiting for a download that never resumes.
  EXPECT_EQ(answer_error(h.call("install_update")), kInstallRunningText);
  go.set_value();
  EXPECT_TRUE(first.get());
  ASSERT_EQ(h.starts.created().size(), 1u);
  std::filesystem::remove_all(h.starts.created()[0].program.parent_path());
}

// An installer whose manifest asks for elevation: the plain start answers that it needs it, and
// the shell's start (which asks the user) takes over. The single-instance guard goes only once
// an installer runs.
TEST(UpdateInstall, AnInstallerThatNeedsElevationStartsThroughTheShell) {
  using platform::StartFailure;
  // The code decides, not the kind: the last row below is also a System failure, but with code 2,
  // and never reaches the shell.
  const StartFailure needs_elevation{StartFailure::Kind::System, platform::kElevationRequired, "elevation (os error 740)"};
  struct Case {
    const char* what;
    std::optional<StartFailure> create_fails, shell_fails;
    // How many starts through the shell are expected.
    std::size_t opened;
    std::string error;  // empty: the install goes on
  };
  // A refusal at the prompt has a fixed text of its own. The other failures share a prefix,
  // followed by the shell's code (31) or by the plain start's own message.
  const std::vector<Case> cases = {
      {"elevation through the shell", needs_elevation, std::nullopt, 1, ""},
      {"refused at the prompt", needs_elevation, StartFailure{StartFailure::Kind::ElevationRefused, 5, ""}, 1,
       std::string(kInstallerElevationRefusedText)},
      {"the shell fails", needs_elevation, StartFailure{StartFailure::Kind::ShellExecuteFailed, 31, ""}, 1,
       "Không cài đặt được bản cập nhật: ShellExecuteW lỗi mã 31"},
      {"another failure of the plain start", StartFailure{StartFailure::Kind::System, 2, "not found (os error 2)"},
       std::nullopt, 0, "Không cài đặt được bản cập nhật: not found (os error 2)"},
  };
  for (const Case& c : cases) {
    UpdateHarness h;
    h.starts.create_fails = c.create_fails;
    h.starts.shell_fails = c.shell_fails;
    h.publish("0.2.0");
    auto done = h.call("install_update");
    // The plain start is tried first in each row and is recorded even when it fails.
    ASSERT_EQ(h.starts.created().size(), 1u) << c.what;
    ASSERT_EQ(h.starts.opened().size(), c.opened) << c.what;
    if (c.opened) {
      EXPECT_EQ(h.starts.opened()[0].program, h.starts.created()[0].program) << c.what;
      EXPECT_EQ(h.starts.opened()[0].args, std::vector<std::string>{"/passive"}) << c.what;
    }
    if (c.error.empty()) {
      EXPECT_TRUE(done) << c.what;
      EXPECT_EQ(h.cleanups, 1) << c.what;
      EXPECT_EQ(h.shell.exit_codes, std::vector<int>{0}) << c.what;
    } else {
      EXPECT_EQ(answer_error(done), c.error) << c.what;
      EXPECT_EQ(h.cleanups, 0) << c.what;  // the guard is still held: this instance runs on
      EXPECT_TRUE(h.shell.exit_codes.empty()) << c.what;
      EXPECT_EQ(h.shell.restarts, 0) << c.what;
      EXPECT_TRUE(h.relauncher.calls().empty()) << c.what;
      // A second try is possible.
      h.starts.create_fails.reset();
      // With the plain start working again the install succeeds, so a failed attempt must also
      // have given up its claim as the running install.
      EXPECT_TRUE(h.call("install_update")) << c.what;
    }
    std::filesystem::remove_all(h.starts.created()[0].program.parent_path());
  }
}

// Where nothing can wait for the installer the program restarts itself; where the wait cannot
// be arranged it still ends, so that the installer can replace it.
TEST(UpdateInstall, TheRestartFallsBackWhenNoWaitIsArranged) {
  // An error means the wait could not be arranged, false that nothing here can wait. The first
  // must give exit code 0 and no restart, the second one restart and no exit.
  for (bool fails : {false, true}) {
    UpdateHarness h;
    if (fails) h.relauncher.answer = std::unexpected(std::string("copy refused"));
    else h.relauncher.answer = false;
    h.publish("0.2.0");
    ASSERT_TRUE(h.call("install_update"));
    EXPECT_EQ(h.shell.restarts, fails ? 0 : 1);
    EXPECT_EQ(h.shell.exit_codes, fails ? std::vector<int>{0} : std::vector<int>{});
    // The install still answers success, so the reason for the missing wait is kept in the error
    // log.
    if (fails) EXPECT_NE(core::read_file(error_log_path(h.state.folders)).value_or("").find("copy refused"), std::string::npos);
    std::filesystem::remove_all(h.starts.created()[0].program.parent_path());
  }
}

TEST(UpdateInstall, ProgressCadence) {
  using std::chrono::milliseconds;
  // The times are handed in, so the test does not depend on the real clock; each step's at_ms
  // counts from here.
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  using E = DownloadProgress::Event;
  struct Step {
    std::size_t size;
    int at_ms;
    // No value means the piece is counted but no event goes out.
    std::optional<E> want;
  };
  struct Case {
    const char* what;
    // With 1000 announced, the events come at 0 ms, at 80 ms (300, including the silent piece at
    // 50) and at 110 ms, just 30 ms later, because 1000 is reached. Without a length, 79 ms is
    // still too soon and 160 ms is not.
    std::optional<std::uint64_t> length;
    std::vector<Step> steps;
    E last;
  } cases[] = {
      {"announced length",
       1000,
       {{100, 0, E{100, 1000}}, {100, 50, std::nullopt}, {100, 80, E{300, 1000}}, {100, 100, std::nullopt},
        {600, 110, E{1000, 1000}}},
       E{1000, 1000}},
      {"no length",
       std::nullopt,
       {{100, 0, E{100, std::nullopt}}, {100, 79, std::nullopt}, {100, 160, E{300, std::nullopt}}, {5, 161, std::nullopt}},
       E{305, 305}},
  };
  for (const Case& c : cases) {
    DownloadProgress p(t0);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(p.piece(s.size, c.length, t0 + milliseconds(s.at_ms)), s.want) << c.what << " step " << i;
    }
    // finish() reports the bytes counted so far as both numbers: 305 of 305 in the second case,
    // where the last 5 bytes had brought no event.
    EXPECT_EQ(p.finish(), c.last) << c.what;
  }
}

}  // namespace update_test
