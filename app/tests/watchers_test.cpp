// The save watcher's and the live watcher's looks, one step at a time.
#include <gtest/gtest.h>

#include "app_parts.hpp"
#include "support/fake_game_image.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/siphash.hpp"
#include "program/watchers.hpp"

using namespace vnk;
using namespace vnk::app;

namespace watchers_app_test {

namespace fs = std::filesystem;

struct WatchHarness : fixtures::AppParts {
  App app{state, shell, Services{&platform::system_command_starter(), &machine}};
  fs::path settings = env.root() / "EA SPORTS FC 27" / "settings";
  fs::file_time_type t0 = fs::file_time_type::clock::now() - std::chrono::hours(10);
  std::size_t seen = 0;

  // Writes `bytes` to the file, dated `minutes` after t0.
  void put(const fs::path& file, std::string_view bytes, int minutes) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_file(file, bytes).has_value());
    fs::last_write_time(file, t0 + std::chrono::minutes(minutes));
  }
  // The events emitted since the last call, as "name payload".
  std::vector<std::string> fresh() {
    std::vector<std::string> out;
    for (; seen < shell.events.size(); ++seen) out.push_back(shell.events[seen].name + " " + shell.events[seen].payload);
    return out;
  }
};

std::string changed(const fs::path& p) { return R"(save-changed {"path":)" + core::Json(core::path_text(p)).dump() + "}"; }

TEST(SaveWatcher, ReportsASaveOnceItHasSettled) {
  WatchHarness h;
  SaveWatch w;
  using Events = std::vector<std::string>;
  const auto look = [&] {
    save_watch_step(w, h.app);
    return h.fresh();
  };
  const fs::path a = h.settings / "CmMgrC01", b = h.settings / "CmPlyrC02";
  EXPECT_EQ(look(), Events{});  // no folder yet
  h.put(a, "v1", 1);
  EXPECT_EQ(look(), Events{});  // the first save found is taken as known
  EXPECT_EQ(look(), Events{});
  h.put(a, "v2 longer", 2);
  EXPECT_EQ(look(), Events{});  // changed: not yet
  EXPECT_EQ(look(), Events{changed(a)});
  EXPECT_EQ(look(), Events{});

  // A save still being written is reported once it stops changing.
  h.put(b, "x", 3);
  EXPECT_EQ(look(), Events{});
  h.put(b, "xx", 4);
  EXPECT_EQ(look(), Events{});
  EXPECT_EQ(look(), Events{changed(b)});

  // The newest is deleted: the next newest is reported once two looks agree.
  fs::remove(b);
  EXPECT_EQ(look(), Events{});
  EXPECT_EQ(look(), Events{changed(a)});

  // Ignored: a folder, a lower-case name, other files; of equal times the greater name wins.
  fs::create_directories(h.settings / "CmMgrC99");
  fs::last_write_time(h.settings / "CmMgrC99", h.t0 + std::chrono::minutes(50));
  h.put(h.settings / "cmmgrc98", "x", 50);
  h.put(h.settings / "Squads01", "x", 50);
  h.put(h.settings / "CmMgrC05", "same", 9);
  h.put(h.settings / "CmMgrC04", "same", 9);
  EXPECT_EQ(look(), Events{});
  EXPECT_EQ(look(), Events{changed(h.settings / "CmMgrC05")});

  // Watching off: nothing is looked at; on again, a change is reported at the second look.
  h.state.settings.with([](Settings& s) { s.watch_saves = false; });
  h.put(a, "v3", 20);
  EXPECT_EQ(look(), Events{});
  EXPECT_EQ(look(), Events{});
  h.state.settings.with([](Settings& s) { s.watch_saves = true; });
  EXPECT_EQ(look(), Events{});
  EXPECT_EQ(look(), Events{changed(a)});

  // Another settings folder: its newest save is reported once two looks agree.
  const fs::path other = h.env.root() / "elsewhere" / "CmMgrC\xff";
  h.put(other, "o", 1);
  h.state.settings.with([&](Settings& s) { s.settings_dir = core::path_text(other.parent_path()); });
  EXPECT_EQ(look(), Events{});
  const Events last = look();
  EXPECT_EQ(last, Events{changed(other)});
  EXPECT_NE(last[0].find("CmMgrC\xEF\xBF\xBD"), std::string::npos);  // the text form of the listing
}

struct LiveWatchHarness : WatchHarness {
  LiveWatch w;
  test::FakeGameImage game = test::add_fake_game(fake.memory, 100, test::layout_of(test::fake_game_career()));
  platform::SparseImage& ram = fake.memory.process(100).image;
  std::vector<std::string> look() {
    live_watch_step(w, app);
    return fresh();
  }
  std::uint64_t pointer(std::uint64_t at) {
    std::uint64_t v = 0;
    std::vector<std::uint8_t> b(8);
    EXPECT_TRUE(ram.read(at, b));
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
  }
  void byte(std::uint64_t at, std::uint8_t v) { ram.write(at, std::string(1, static_cast<char>(v))); }
};

TEST(LiveWatcher, EmitsWhenLiveDataAppearsChangesAndGoes) {
  LiveWatchHarness h;
  using Events = std::vector<std::string>;
  const std::string live_on = R"(career-live-changed {"date":"2026-08-01","live":true})";
  const std::string live_off = R"(career-live-changed {"live":false})";
  EXPECT_EQ(h.look(), Events{});  // no game: no event at all
  h.fake.processes.entries = {{100, "FC27.exe"}};
  EXPECT_EQ(h.look(), Events{live_on});
  EXPECT_EQ(h.look(), Events{});

  // Goals against, assists and fixture totals are not in the fingerprint.
  const std::uint64_t standings = h.pointer(h.game.written.standing_vector);
  const std::uint64_t first_slot = h.game.written.stats + 92;
  const std::uint64_t fixtures = h.pointer(h.game.written.fixture_header + 8);
  h.byte(standings + 13, 40);                 // ga
  h.byte(first_slot + 22, 40);                // assists
  h.byte(fixtures + 379 * 24 + 20, 0);        // one unplayed fixture no longer counted
  EXPECT_EQ(h.look(), Events{});
  h.byte(first_slot + 16, 9);                 // goals
  EXPECT_EQ(h.look(), Events{live_on});
  h.byte(h.game.written.date + 52, 2);        // a new day
  EXPECT_EQ(h.look(), Events{R"(career-live-changed {"date":"2026-08-02","live":true})"});

  h.fake.processes.entries.clear();
  EXPECT_EQ(h.look(), Events{live_off});
  EXPECT_EQ(h.look(), Events{});
  // Back with the same data: reported again.
  h.fake.processes.entries = {{100, "FC27.exe"}};
  EXPECT_EQ(h.look(), Events{R"(career-live-changed {"date":"2026-08-02","live":true})"});
}

TEST(LiveWatcher, FingerprintBytes) {
  save::LiveCareerInput d;
  d.date = {2026, 8, 1};
  d.user_teamid = -1;
  d.slots = {{1, 2, 3, 90, 0, 2, 0, 0, 1}, {1, 3, 3, 45, 0, 1, 0, 0, 1}};
  d.standings = {{13, "X", {{1, 1, 0, 0, 3, 1, 3}, {2, 0, 0, 1, 1, 3, -1}}}};
  d.fixtures = {{13, 1, 38}, {14, 2, 6}};
  std::string bytes;
  const auto le = [&](std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  le(2026, 4), le(8, 1), le(1, 1), le(UINT64_MAX, 8), le(2, 8), le(2, 8), le(3, 8), le(135, 8), le(3 + 3 - 1 + 1, 8),
      le(3, 8);
  EXPECT_EQ(live_fingerprint(d), core::siphash13(bytes));
}

}  // namespace watchers_app_test
