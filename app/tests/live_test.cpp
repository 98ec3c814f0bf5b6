// The live reader on fake processes: linking, keeping and dropping the link, scanning only
// while no slot is known; the document form and its strict reading; which analyses read
// the game.
#include <gtest/gtest.h>

#include "career/analyze.hpp"
#include "app_parts.hpp"
#include "overlay/live.hpp"
#include "support/fake_game_image.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::app;

namespace live_app_test {

namespace fs = std::filesystem;

// Calls read_live_data again and again over fake processes, fake memory and a fake clock, and
// judges it by what it returns and by how far the counters of opens, scans and reads move. The
// calls of one test share state.live_reader, so a link or slot found by one call is there for the
// next. The order of calls inside a test therefore matters: each expected count is a running total
// since the harness was built. SlowMemory makes reads cost time so that a budget can run out. The
// document test needs no process at all, and the last test goes through analysis_options to see
// when the reader is asked.
struct LiveHarness : fixtures::AppParts {
  platform::FakeTimedWaiter& waiter = fake.waiter;
  std::optional<save::LiveCareerInput> read() { return read_live_data(state.live_reader, machine); }
  int opens() const { return fake.memory.counters().opens; }
  int scans() const { return fake.memory.counters().scans; }
  // Takes the reader's lock because link is shared state, and copies the pid out before the lock
  // goes. It tells which process is linked, not whether that process still runs.
  std::optional<std::uint32_t> linked_pid() {
    std::lock_guard l(state.live_reader.lock);
    if (!state.live_reader.link) return std::nullopt;
    return state.live_reader.link->process.pid();
  }
  // Puts a readable game into the fake memory but does not list it. The reader finds it once the
  // test also sets fake.processes.entries. The returned addresses let a test overwrite parts of
  // the image.
  test::FakeGameImage game(std::uint32_t pid, const save::LiveCareerInput& career = test::fake_game_career()) {
    return test::add_fake_game(fake.memory, pid, test::layout_of(career));
  }
};

// Differs from the default career in club and date, so comparing a result tells which of two
// processes was read.
save::LiveCareerInput other_career() {
  save::LiveCareerInput c = test::fake_game_career();
  c.user_teamid = 7;
  c.date = {2027, 1, 31};
  return c;
}

TEST(LiveReader, LinksOnceAndKeepsTheLinkWhileTheGameRuns) {
  LiveHarness h;
  EXPECT_EQ(h.read(), std::nullopt);  // no game listed
  EXPECT_EQ(h.opens(), 0);

  const test::FakeGameImage g = h.game(100);
  h.fake.processes.entries = {{99, "explorer.exe"}, {100, "FC27.exe"}};
  EXPECT_EQ(h.read(), test::fake_game_career());
  EXPECT_EQ(h.read(), test::fake_game_career());
  // Two successful reads cost one open and one scan: the second went through the link and the slot
  // that the first had left behind.
  EXPECT_EQ(std::pair(h.opens(), h.scans()), std::pair(1, 1));

  // Reads that fail while the game runs (no career loaded) keep the link and its slot.
  platform::SparseImage& ram = h.fake.memory.process(100).image;
  // The length must be given: a string_view made from the literal alone would end at its first
  // zero byte and write nothing.
  ram.write(g.written.date + 52, std::string_view("\0\0\0\0", 4));
  EXPECT_EQ(h.read(), std::nullopt);
  EXPECT_EQ(h.linked_pid(), 100u);
  // Puts the value back. The next read succeeds with the counts still at (1, 1), which shows that
  // the failed read had not thrown the slot away.
  ram.write(g.written.date + 52, std::string_view("\1\0\0\0", 4));
  EXPECT_EQ(h.read(), test::fake_game_career());
  EXPECT_EQ(std::pair(h.opens(), h.scans()), std::pair(1, 1));

  // The game exits and another starts: one call links to it.
  h.fake.memory.process(100).running = false;
  // Process 100 stays in the list below although it no longer runs, so being listed is not enough
  // to keep a link. The lower-case name of 101 shows that letter case does not matter.
  h.game(101, other_career());
  h.fake.processes.entries = {{100, "FC27.exe"}, {101, "fc27.exe"}};
  EXPECT_EQ(h.read(), other_career());
  EXPECT_EQ(h.linked_pid(), 101u);
  EXPECT_EQ(std::pair(h.opens(), h.scans()), std::pair(2, 2));

  // No game listed: the link goes; the next game is linked and scanned anew.
  h.fake.processes.entries = {{99, "explorer.exe"}};
  // Process 101 still runs in the fake memory here; its absence from the list alone ends the link.
  EXPECT_EQ(h.read(), std::nullopt);
  EXPECT_EQ(h.linked_pid(), std::nullopt);
  h.fake.processes.entries = {{101, "fc27.exe"}};
  EXPECT_EQ(h.read(), other_career());
  // The same process costs another open and another scan, from (2, 2) to (3, 3), because its slot
  // went with the link.
  EXPECT_EQ(std::pair(h.opens(), h.scans()), std::pair(3, 3));
}

TEST(LiveReader, ScansAgainOnlyWhileNoSlotIsKnown) {
  LiveHarness h;
  const test::FakeGameImage g = h.game(100);
  platform::SparseImage& ram = h.fake.memory.process(100).image;
  // Built by count, since a literal of zero bytes would give an empty string.
  const std::string nothing(12, '\0');
  // Must come before the first read: with these three places blanked the scan finds no slot, while
  // the process can still be linked.
  for (std::uint64_t site : {0x1000, 0x9000, 0x20000}) ram.write(g.module_base + site, nothing);
  h.fake.processes.entries = {{100, "FC27.exe"}};
  EXPECT_EQ(h.read(), std::nullopt);  // the call that links scans once
  EXPECT_EQ(h.scans(), 1);
  EXPECT_EQ(h.read(), std::nullopt);
  // The link survives a scan that found nothing, so the second read adds a scan but no open.
  EXPECT_EQ(std::pair(h.opens(), h.scans()), std::pair(1, 2));
  // One reference is enough for the next scan to find the slot; the other two places stay blank.
  ram.write(g.module_base + 0x1000, test::service_ref_pattern(g.module_base + 0x1000, g.slot));
  EXPECT_EQ(h.read(), test::fake_game_career());
  EXPECT_EQ(h.read(), test::fake_game_career());
  // Four reads made three scans: the third found the slot and the fourth used it.
  EXPECT_EQ(std::pair(h.opens(), h.scans()), std::pair(1, 3));
}

TEST(LiveReader, LinksTheFirstListedProcessThatOpens) {
  LiveHarness h;
  // The three processes fail or pass at different steps: 100 cannot be opened, 101 opens but lacks
  // the game's module, 102 has both. Wrongly linking 101 would show as the other career.
  h.fake.memory.process(100).openable = false;
  h.game(101, other_career()).module_base;
  h.fake.memory.process(101).modules->at(1).name = "FC26.exe";  // no game module
  h.game(102);
  h.fake.processes.entries = {{100, "fc27.exe"}, {101, "fc27.exe"}, {102, "fc27.exe"}};
  EXPECT_EQ(h.read(), test::fake_game_career());
  EXPECT_EQ(h.linked_pid(), 102u);
  // No listed process opens: no link.
  h.fake.processes.entries = {{100, "fc27.exe"}, {101, "fc27.exe"}};
  // Process 102 is still in memory but no longer listed, so its link is dropped and neither of the
  // remaining two can replace it.
  EXPECT_EQ(h.read(), std::nullopt);
  EXPECT_EQ(h.linked_pid(), std::nullopt);
}

// The fake machine's process memory, each read taking a second of its clock.
class SlowMemory final : public platform::ProcessMemory {
 public:
  explicit SlowMemory(platform::FakeMachine& fake) : fake_(fake) {}
  // Passes a refused open on as null, so callers see the same failure as with the plain fake.
  // Opening itself takes no time.
  std::unique_ptr<platform::ProcessReader> open(std::uint32_t pid) const override {
    auto inner = fake_.memory.open(pid);
    if (!inner) return nullptr;
    return std::make_unique<Reader>(std::move(inner), fake_.clock);
  }

 private:
  // Owns the wrapped reader and refers to the clock directly, not to SlowMemory, so a link that
  // holds it does not depend on the SlowMemory object.
  class Reader final : public platform::ProcessReader {
   public:
    Reader(std::unique_ptr<platform::ProcessReader> inner, platform::FakeClock& clock)
        : inner_(std::move(inner)), clock_(clock) {}
    std::uint32_t pid() const override { return inner_->pid(); }
    bool still_running() const override { return inner_->still_running(); }
    std::optional<std::vector<platform::ProcessModule>> modules() const override { return inner_->modules(); }
    bool read(std::uint64_t address, std::span<std::uint8_t> out) const override {
      // The clock moves before the read is tried, so a read that fails costs its second as well.
      clock_.advance(std::chrono::seconds(1));
      return inner_->read(address, out);
    }

   private:
    std::unique_ptr<platform::ProcessReader> inner_;
    platform::FakeClock& clock_;
  };
  platform::FakeMachine& fake_;
};

// A read takes at most its budget, its wait for another read included; past it the answer
// is no live data, and the game's link stays for the next read.
TEST(LiveReader, AnswersNothingPastItsBudget) {
  LiveHarness h;
  const test::FakeGameImage g = h.game(100);
  h.fake.processes.entries = {{100, "fc27.exe"}};
  // The module is read in 64 KiB chunks, a second each.
  h.fake.memory.process(100).image.make_unreadable(g.module_base + 0x100000, 16);
  const SlowMemory slow(h.fake);
  // The same fake machine with the slow memory put in and a budget of five seconds.
  const LiveSources sources{h.fake.processes, slow, h.fake.clock, h.waiter, std::chrono::seconds(5)};
  EXPECT_EQ(read_live_data(h.state.live_reader, sources), std::nullopt);
  // At a second a read, five seconds allow five reads. Five chunks cover 320 KiB, well short of
  // the unreadable bytes at 1 MiB, so the budget ends this scan and not those bytes.
  EXPECT_EQ(h.fake.memory.counters().reads, 5);
  EXPECT_EQ(h.linked_pid(), 100u);

  // Another read runs: this one waits for it no longer than its budget.
  h.state.live_reader.busy = true;
  EXPECT_EQ(read_live_data(h.state.live_reader, h.machine, std::chrono::seconds(3)), std::nullopt);
  // One wait of the full three seconds. The list holds nothing from the earlier call, which found
  // the reader free and did not wait.
  EXPECT_EQ(h.waiter.timeouts, (std::vector<std::chrono::nanoseconds>{std::chrono::seconds(3)}));
  EXPECT_EQ(h.fake.memory.counters().reads, 5);
  // The other read ends within the wait: this one goes on.
  h.waiter.wake_steps.push_back([&] {
    std::lock_guard l(h.state.live_reader.lock);
    h.state.live_reader.busy = false;
  });
  // The kept link still reads through the slow reader. Dropping it makes the next call open the
  // process through the plain fake memory.
  h.state.live_reader.link.reset();
  EXPECT_EQ(read_live_data(h.state.live_reader, h.machine), test::fake_game_career());
}

TEST(LiveDocument, RoundTripAndStrictReading) {
  save::LiveCareerInput c = test::fake_game_career();
  c.user_teamid = -1;
  // The largest 32-bit unsigned value, 4294967295, which would come back changed if it passed
  // through a signed 32-bit number.
  c.slots[0].rating_sum_x10 = 0xFFFFFFFF;
  EXPECT_EQ(read_live_career_document(live_career_document(c)), c);
  EXPECT_EQ(read_live_career_document(live_career_document(save::LiveCareerInput{})), save::LiveCareerInput{});

  const std::string row = R"({"teamid":1,"w":2,"d":3,"l":4,"gf":5,"ga":6,"pts":7})";
  // Wraps a date and a standings text in an otherwise valid document, so a case can go wrong in
  // the one part it is about.
  const auto doc = [&](std::string date, std::string standings) {
    return R"({"date":)" + date + R"(,"user_teamid":5,"standings":)" + standings + R"(,"fixtures":[],"slots":[]})";
  };
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  // Errors are compared word for word. Unknown fields are ignored, while repeated ones are
  // refused. The range cases sit one past the limit: 256 for u8, 2147483648 for i32 and
  // 9223372036854775808 for i64.
  const std::vector<Case> cases = {
      {doc("[2026,8,1]", R"([{"compobjid":13,"rows":[)" + row + "]}]"), ""},  // no code: empty
      {doc("[2026,8,1]", R"([[13,"ENG1",[[1,2,3,4,5,6,7]]]])"), ""},         // records as arrays
      {doc("[2026,8,1]", R"([{"compobjid":13,"code":"X","rows":[],"extra":true}])"), ""},
      {doc("[2026,8,1]", "[1]"), "invalid type: integer `1`, expected struct LiveStandingInput"},
      {doc("[2026,8,1]", R"([{"compobjid":13,"rows":[5]}])"), "invalid type: integer `5`, expected struct LiveStandingRowInput"},
      {doc("[2026,8,1]", R"([{"compobjid":13,"rows":[{"teamid":1}]}])"), "missing field `w`"},
      {doc("[2026,8,1]", R"([{"code":"X","rows":[]}])"), "missing field `compobjid`"},
      {doc("[2026,8,1]", R"([{"compobjid":1.5,"rows":[]}])"), "invalid type: floating point `1.5`, expected i64"},
      {doc("[2026,8,1]", R"([{"compobjid":9223372036854775808,"rows":[]}])"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {doc("[2026,256,1]", "[]"), "invalid value: integer `256`, expected u8"},
      {doc("[2147483648,8,1]", "[]"), "invalid value: integer `2147483648`, expected i32"},
      {doc("[2026,8]", "[]"), "invalid length 2, expected a tuple of size 3"},
      {doc("\"2026-08-01\"", "[]"), "invalid type: string \"2026-08-01\", expected a tuple of size 3"},
      {doc("[2026,8,1]", "{}"), "invalid type: a map, expected a sequence"},
      {R"({"date":[2026,8,1],"user_teamid":5,"standings":[],"fixtures":[]})", "missing field `slots`"},
      {R"("live")", "invalid type: string \"live\", expected struct LiveCareerInput"},
      {R"({"date":[2026,8,1],"user_teamid":5,"standings":[],"fixtures":[{"compobjid":1,"played":2,"total":3,"played":4}],"slots":[]})",
       "duplicate field `played`"},
  };
  for (const Case& k : cases) {
    // Parsing and reading put their error into the same string, so a case does not say which of
    // the two steps refused the text.
    auto parsed = core::parse_json_strict(k.text);
    std::string error = parsed ? std::string() : parsed.error();
    if (parsed) {
      auto read = read_live_career_document(*parsed);
      if (!read) error = read.error();
    }
    EXPECT_EQ(error, k.error) << k.text;
  }
  const auto arrays = read_live_career_document(*core::parse_json_strict(doc("[2026,8,1]", R"([[13,"ENG1",[[1,2,3,4,5,6,7]]]])")));
  ASSERT_TRUE(arrays.has_value());
  // In the array form position decides the field; seven different numbers make a swapped pair
  // visible.
  EXPECT_EQ(arrays->standings.at(0), (save::LiveStandingInput{13, "ENG1", {{1, 2, 3, 4, 5, 6, 7}}}));
  EXPECT_EQ(arrays->date, (save::CivilDate{2026, 8, 1}));
}

TEST(LiveReader, OnlyTheNewestFc27SaveIsAnalysedWithLiveData) {
  LiveHarness h;
  h.game(100);
  h.fake.processes.entries = {{100, "FC27.exe"}};
  const fs::path settings = h.env.root() / "EA SPORTS FC 27" / "settings";
  fs::create_directories(settings);
  const fs::path older = settings / "CmMgrC01", newest = settings / "CmMgrC02";
  ASSERT_TRUE(core::write_file(older, "a").has_value());
  ASSERT_TRUE(core::write_file(newest, "b").has_value());
  // Two files written in quick succession may carry the same time; an hour between them makes it
  // certain which is newest.
  fs::last_write_time(older, fs::last_write_time(newest) - std::chrono::hours(1));
  const Services services{&platform::system_command_starter(), &h.machine};

  EXPECT_EQ(analysis_options(h.state, services, settings, older, core::GameEdition::Fc27).live, std::nullopt);
  EXPECT_EQ(analysis_options(h.state, services, settings, newest, core::GameEdition::Fc26).live, std::nullopt);
  // Has to be checked before the call below, which does read. Zero reads show that the save and
  // the edition are judged first, although a game is running throughout.
  EXPECT_EQ(h.fake.memory.counters().reads, 0);  // the game was not read
  EXPECT_EQ(analysis_options(h.state, services, settings, newest, core::GameEdition::Fc27).live, test::fake_game_career());
}

}  // namespace live_app_test
