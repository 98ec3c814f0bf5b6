// The program's own browser instance over a simulated desktop: its arguments and addresses,
// the process tree its windows are found in, which new window belongs to which label, and the
// windows that go.
#include <gtest/gtest.h>

#include <map>

#include "../src/browser_instance.hpp"
#include "fake_desktop.hpp"
#include "fake_process_list.hpp"
#include "support/links.hpp"
#include "support/rar_fixtures.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::shell;
using platform::ProcessEntry;
using platform::Rect;
using platform::TopLevelWindow;

namespace {

namespace fs = std::filesystem;

// The start address gives only its origin and its fragment: a path such as /x/y is dropped, and a
// leading slash on the page is not doubled. The label joins a query the page already has with &,
// or begins one with ?, and it goes before the fragment, since anything after # would be read as
// part of the token.
TEST(BrowserInstance, WindowAddressesKeepTheOriginAndTokenAndNameTheWindow) {
  struct Case {
    const char* start;
    const char* page;
    const char* label;
    const char* want;
  } cases[] = {
      {"http://127.0.0.1:4321/#token=ab12", "index.html", "main", "http://127.0.0.1:4321/index.html?window=main#token=ab12"},
      {"http://127.0.0.1:4321/#token=ab12", "overlay.html", "overlay",
       "http://127.0.0.1:4321/overlay.html?window=overlay#token=ab12"},
      {"http://127.0.0.1:4321/#token=ab12", "index.html?embed=ingame&tab=career&theme=dark", "overlay-app",
       "http://127.0.0.1:4321/index.html?embed=ingame&tab=career&theme=dark&window=overlay-app#token=ab12"},
      {"http://127.0.0.1:80/x/y#token=1", "/index.html", "main", "http://127.0.0.1:80/index.html?window=main#token=1"},
      {"http://127.0.0.1:80", "index.html", "main", "http://127.0.0.1:80/index.html?window=main"},
  };
  for (const Case& c : cases) EXPECT_EQ(window_address(c.start, c.page, c.label), c.want) << c.start << " " << c.page;
}

// The address comes last and the optional place just before it, so without a place there are four
// arguments and with one there are six. The tests further down rely on this order when they read
// back() and index 3.
TEST(BrowserInstance, ArgumentsNameTheProfileTheAddressAndThePlace) {
  const fs::path profile = fs::path("/data") / "trinh_duyet";
  const std::string dir = "--user-data-dir=" + core::path_text(profile);
  EXPECT_EQ(browser_arguments(profile, "http://127.0.0.1:1/index.html?window=main#token=t", std::nullopt),
            (std::vector<std::string>{dir, "--no-first-run",
                                      "--no-default-browser-check",
                                      "--app=http://127.0.0.1:1/index.html?window=main#token=t"}));
  // A monitor to the left of the primary one gives negative coordinates, so -10 has to reach the
  // argument with its sign.
  EXPECT_EQ(browser_arguments(profile, "http://a/", WindowGeometry{-10, 24, 400, 64}),
            (std::vector<std::string>{dir, "--no-first-run", "--no-default-browser-check", "--window-position=-10,24",
                                      "--window-size=400,64", "--app=http://a/"}));
}

// Members are only starting points. One that is missing from the process list is dropped and its
// children are not reached through it: 99 gives nothing although 30 names it as parent. The
// loop.exe entry, its own parent, checks that the walk down the tree ends.
TEST(BrowserInstance, TheTreeIsTheRunningMembersAndEveryProcessBelowThem) {
  // 10 started 11, which started 12 and 13; 20 is another program; 30's parent ended.
  const std::vector<ProcessEntry> processes = {
      {1, "explorer.exe", 0},   {10, "msedge.exe", 1}, {11, "msedge.exe", 10}, {12, "msedge.exe", 11},
      {13, "msedge.exe", 11},   {20, "msedge.exe", 1}, {30, "msedge.exe", 99}, {40, "loop.exe", 40},
      {41, "child.exe", 40},
  };
  struct Case {
    const char* name;
    std::set<std::uint32_t> members;
    std::set<std::uint32_t> want;
  } cases[] = {
      {"the started process and all below it", {10}, {10, 11, 12, 13}},
      {"a member below the top keeps its own children", {11}, {11, 12, 13}},
      {"a member whose parent ended", {30}, {30}},
      {"a member that ended is left out", {99}, {}},
      {"a process that names itself as its parent", {40}, {40, 41}},
      {"no members", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(process_tree(processes, c.members), c.want) << c.name;
}

// The list runs from the topmost window down and the first match wins. A match needs a process in
// the tree, visibility, no owner, a rectangle that is present and not empty, and a handle in
// neither set.
TEST(BrowserInstance, TheOpenedWindowIsTheTopmostNewVisibleUnownedWindowOfTheTree) {
  const Rect r{0, 0, 100, 100};
  const std::set<std::uint32_t> tree = {10, 11};
  struct Case {
    const char* name;
    std::vector<TopLevelWindow> windows;
    // Handles to pass over: those already on the desktop, and those already given to other labels.
    // With 1 in the first set and 2 in the second, window 3 is the answer.
    std::set<platform::WindowHandle> before, taken;
    std::optional<platform::WindowHandle> want;
  } cases[] = {
      {"the first one from the top", {{1, 11, true, 0, r}, {2, 10, true, 0, r}}, {}, {}, 1},
      {"hidden, owned and empty windows are not it",
       {{1, 11, false, 0, r}, {2, 11, true, 7, r}, {3, 11, true, 0, Rect{5, 5, 5, 50}}, {4, 11, true, 0, std::nullopt},
        {5, 11, true, 0, r}},
       {}, {}, 5},
      {"another program's window is not it", {{1, 20, true, 0, r}}, {}, {}, std::nullopt},
      {"windows there before, or taken by another label", {{1, 10, true, 0, r}, {2, 10, true, 0, r}, {3, 10, true, 0, r}},
       {1}, {2}, 3},
      {"nothing new", {{1, 10, true, 0, r}}, {1}, {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(opened_window(c.windows, tree, c.before, c.taken), c.want) << c.name;
}

// The browser draws its own frame, so the frame is measured as outer size minus client size and
// added to the wanted client size, with the top left corner kept.
TEST(BrowserInstance, ClientSizesAndCentresAreOfTheOuterRectangle) {
  // A frame of 8 at the sides and the bottom and 31 at the top.
  const Rect outer{100, 50, 1296, 849}, client{108, 81, 1288, 841};
  // The frame takes 1196 - 1180 = 16 across and 799 - 760 = 39 down. A client width of 1177
  // therefore gives an outer width of 1193 and a right edge of 100 + 1193 = 1293.
  EXPECT_EQ(with_client_size(outer, client, 1177, 760), (Rect{100, 50, 1293, 849}));
  EXPECT_EQ(with_client_size(outer, client, 640, 420), (Rect{100, 50, 756, 509}));
  // Half the spare room goes on each side, counted from the monitor's own corner: 1920 + (2560 -
  // 400) / 2 = 3000. An odd remainder is cut, so 87 / 2 gives 43. A window larger than its monitor
  // hangs over equally on both sides, as (640 - 700) / 2 = -30 shows, and is not moved to the
  // corner.
  struct Case {
    Rect outer, area, want;
  } cases[] = {
      {{100, 50, 1293, 849}, {0, 0, 1280, 1024}, {43, 112, 1236, 911}},
      {{0, 0, 400, 300}, {1920, 0, 4480, 1440}, {3000, 570, 3400, 870}},
      {{0, 0, 700, 500}, {0, 0, 640, 480}, {-30, -10, 670, 490}},  // larger than its monitor
  };
  for (const Case& c : cases) EXPECT_EQ(centred_in(c.outer, c.area), c.want);
}

// Starts nothing: answers the next ids and keeps what it was asked.
struct FakeStarter final : BrowserStarter {
  std::vector<std::vector<std::string>> starts;
  // Ids in the order the instance let go of them, so tests can check that each one is released
  // once and not too early.
  std::vector<std::uint32_t> released;
  // Set by hand and separate from the process list, so a test can have a process that runs but is
  // not listed yet, or one that ended before it was ever listed.
  std::set<std::uint32_t> ended;
  // The first start answers 10, which is the id the tests give the browser's first process in
  // their lists.
  std::uint32_t next_pid = 10;
  // A failed start records no arguments and uses up no id.
  bool fail = false;
  std::expected<std::uint32_t, std::string> start(const std::vector<std::string>& args) override {
    if (fail) return std::unexpected(std::string("no such program"));
    starts.push_back(args);
    return next_pid++;
  }
  bool running(std::uint32_t pid) override { return !ended.count(pid); }
  void release(std::uint32_t pid) override { released.push_back(pid); }
};

// The browser is declared last because it is built from the three fakes: they are constructed
// before it and destroyed after it.
struct Instance {
  platform::FakeDesktop desktop;
  platform::FakeProcessList processes;
  FakeStarter starter;
  BrowserInstance browser{desktop, processes, starter, fs::path("/data") / "trinh_duyet"};

  // The window is visible, unowned and not empty, so whether it counts as the browser's depends on
  // its process and on whether its handle is new.
  void window(platform::WindowHandle h, std::uint32_t pid) { desktop.open({h, pid, true, 0, Rect{0, 0, 800, 600}}); }
};

using Changes = std::vector<BrowserChange>;
constexpr auto kOpened = BrowserChange::Kind::Opened;
constexpr auto kGone = BrowserChange::Kind::Gone;

// Follows one instance through three windows, each reached by a different route: from a child of
// the started process, from a start that hands over and ends, and after the first process has
// gone.
TEST(BrowserInstance, EachOpenedWindowIsFoundInTheStartedProcessTree) {
  Instance t;
  t.processes.entries = {{1, "explorer.exe", 0}, {50, "msedge.exe", 1}};
  t.window(500, 50);  // the user's own browser, there before
  ASSERT_TRUE(t.browser.open("main", "http://127.0.0.1:9/index.html?window=main#token=t", std::nullopt));
  ASSERT_EQ(t.starter.starts.size(), 1u);
  EXPECT_EQ(t.starter.starts[0].back(), "--app=http://127.0.0.1:9/index.html?window=main#token=t");
  EXPECT_TRUE(t.browser.awaited("main"));

  // The browser comes up: its first process, running before the process list shows it, starts
  // the one that shows the window.
  EXPECT_EQ(t.browser.poll(), Changes{});
  EXPECT_EQ(t.starter.released, std::vector<std::uint32_t>{});
  t.processes.entries.push_back({10, "msedge.exe", 1});
  EXPECT_EQ(t.browser.poll(), Changes{});
  t.processes.entries.push_back({11, "msedge.exe", 10});
  // This window is new and main is still awaited, but process 50 is a sibling of 10 and not below
  // it, so it must not be taken for main.
  t.window(600, 50);  // meanwhile the user's browser opens a window of its own
  EXPECT_EQ(t.browser.poll(), Changes{});
  t.window(101, 11);
  EXPECT_EQ(t.browser.poll(), (Changes{{kOpened, "main"}}));
  EXPECT_EQ(t.browser.window("main"), 101u);
  EXPECT_FALSE(t.browser.awaited("main"));

  // The next window: the started process hands its address to the running browser and ends.
  t.starter.next_pid = 20;
  ASSERT_TRUE(t.browser.open("overlay", "http://127.0.0.1:9/overlay.html?window=overlay#token=t",
                             WindowGeometry{856, 24, 400, 64}));
  t.starter.ended.insert(20);
  EXPECT_EQ(t.starter.starts[1][3], "--window-position=856,24");
  EXPECT_EQ(t.browser.poll(), Changes{});
  EXPECT_EQ(t.starter.released, std::vector<std::uint32_t>{20});  // it ended before it was seen
  t.window(102, 11);
  EXPECT_EQ(t.browser.poll(), (Changes{{kOpened, "overlay"}}));
  EXPECT_EQ(t.browser.window("overlay"), 102u);
  EXPECT_EQ(t.browser.window("main"), 101u);
  EXPECT_EQ(t.browser.poll(), Changes{});

  // The first started process ends; the browser below it keeps its windows in the tree.
  std::erase_if(t.processes.entries, [](const ProcessEntry& p) { return p.pid == 10; });
  // With 10 gone nothing in the list links 11 to a started process, so the instance must already
  // know 11 from before. Window 103 is found only because of that.
  t.starter.ended.insert(10);
  ASSERT_TRUE(t.browser.open("overlay-app", "http://x/", std::nullopt));
  t.starter.ended.insert(21);
  t.window(103, 11);
  EXPECT_EQ(t.browser.poll(), (Changes{{kOpened, "overlay-app"}}));
  EXPECT_EQ(t.starter.released, (std::vector<std::uint32_t>{20, 10, 21}));
}

// The starts answer 10, 11 and 12, but each window belongs to process 10, as when a running
// browser takes over the address. Polling after each open leaves one label awaited at a time, so
// the pairing is certain.
TEST(BrowserInstance, WindowsTheirUsersCloseAreReportedAndThoseClosedHereAreNot) {
  Instance t;
  t.processes.entries = {{10, "msedge.exe", 1}};
  for (auto [label, handle] : {std::pair{"main", 101}, std::pair{"overlay", 102}, std::pair{"overlay-app", 103}}) {
    ASSERT_TRUE(t.browser.open(label, "http://x/", std::nullopt));
    t.window(handle, 10);
    ASSERT_EQ(t.browser.poll(), (Changes{{kOpened, label}}));
  }

  t.desktop.vanish(101);  // its user closed it
  EXPECT_EQ(t.browser.poll(), (Changes{{kGone, "main"}}));
  EXPECT_EQ(t.browser.window("main"), std::nullopt);
  // A loss is reported once. In the host each report leads to a close_window call, so a repeat
  // would run the close rules again.
  EXPECT_EQ(t.browser.poll(), Changes{});

  // The label is forgotten at the moment of closing, so the next poll has nothing to miss and the
  // host is not told of a close it asked for itself.
  t.browser.close("overlay");  // closed by the program
  EXPECT_EQ(t.desktop.calls, std::vector<std::string>{"close 102"});
  EXPECT_FALSE(t.desktop.window(102));
  EXPECT_EQ(t.browser.poll(), Changes{});

  // A handle the system gave to another program's window is not the panel any more.
  t.desktop.vanish(103);
  // Handle 103 exists again but belongs to process 77, outside the tree. Checking only that the
  // handle exists would leave the label tied to a stranger's window.
  t.window(103, 77);
  EXPECT_EQ(t.browser.poll(), (Changes{{kGone, "overlay-app"}}));
}

// Two labels are awaited at once, and new windows go to them in the order they were opened. The
// closed label has to keep its turn, or window 101 would be given to overlay-app.
TEST(BrowserInstance, AWindowClosedBeforeItCameIsClosedWhenItComes) {
  Instance t;
  t.processes.entries = {{10, "msedge.exe", 1}};
  ASSERT_TRUE(t.browser.open("overlay", "http://x/", std::nullopt));
  ASSERT_TRUE(t.browser.open("overlay-app", "http://y/", std::nullopt));
  t.browser.close("overlay");
  EXPECT_FALSE(t.browser.awaited("overlay"));
  EXPECT_TRUE(t.browser.awaited("overlay-app"));
  t.window(101, 10);
  // The late window is closed within the poll and not reported, so the host never sets up a window
  // it has given up.
  EXPECT_EQ(t.browser.poll(), Changes{});
  EXPECT_EQ(t.desktop.calls, std::vector<std::string>{"close 101"});
  t.window(102, 10);
  EXPECT_EQ(t.browser.poll(), (Changes{{kOpened, "overlay-app"}}));

  t.browser.close_all();
  // Window 101 is not closed a second time; close_all reaches only the windows still held.
  EXPECT_EQ(t.desktop.calls, (std::vector<std::string>{"close 101", "close 102"}));
  EXPECT_EQ(t.browser.window("overlay-app"), std::nullopt);
}

// The host's restart waits on ended() before the next instance starts, so the answer must cover
// processes below the started one as well. Process 11 became known in the poll above, and ended()
// reads the current process list without another poll.
TEST(BrowserInstance, TheInstanceEndsOnceEveryProcessOfItHasEnded) {
  Instance t;
  t.processes.entries = {{10, "msedge.exe", 1}, {11, "msedge.exe", 10}};
  ASSERT_TRUE(t.browser.open("main", "http://x/", std::nullopt));
  t.window(101, 11);
  ASSERT_EQ(t.browser.poll(), (Changes{{kOpened, "main"}}));
  EXPECT_FALSE(t.browser.ended());
  t.browser.close_all();
  t.starter.ended = {10};
  t.processes.entries = {{11, "msedge.exe", 10}};
  EXPECT_FALSE(t.browser.ended());  // the browser below the started process still runs
  t.processes.entries.clear();
  EXPECT_TRUE(t.browser.ended());
}

// The starter's error text comes back unchanged, and the label must not stay awaited: the host's
// native_or_reopen does not open a window again while its label is awaited.
TEST(BrowserInstance, ABrowserThatCannotStartOpensNothing) {
  Instance t;
  t.starter.fail = true;
  auto r = t.browser.open("main", "http://x/", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no such program");
  EXPECT_FALSE(t.browser.awaited("main"));
}

TEST(BrowserInstance, TheProfileIsAFolderOfTheProgramsOwnNeverALink) {
  vnk::test::ScratchDir scratch;
  // The test creates neither of these two folders, so browser_profile has to make the missing
  // parents too.
  const fs::path app_data = scratch / "local" / "vn.vantora.app";
  const auto made = browser_profile(app_data);
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, app_data / "trinh_duyet");
  EXPECT_TRUE(core::is_dir(*made));
  EXPECT_EQ(browser_profile(app_data), made);  // made once, then taken as it is

  // Another name of the profile folder planted as a link, or a file, is refused.
  const fs::path elsewhere = scratch / "elsewhere";
  // The link's target is a real folder, so the refusal at the end is due to the link itself and
  // not to a target that is missing.
  ASSERT_TRUE(core::create_dirs(elsewhere));
  const fs::path linked = scratch / "linked";
  ASSERT_TRUE(core::create_dirs(linked));
  const fs::path filed = scratch / "filed";
  ASSERT_TRUE(core::create_dirs(filed));
  ASSERT_TRUE(core::write_file(filed / "trinh_duyet", "x"));
  EXPECT_FALSE(browser_profile(filed));
  VNK_FOLDER_LINK_OR_SKIP(elsewhere, linked / "trinh_duyet");
  EXPECT_FALSE(browser_profile(linked));
}

}  // namespace
