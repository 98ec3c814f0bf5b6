/*
 * Checks the search for Live Editor folders end to end on a fake machine whose registry, desktop
 * and drive C all point into one scratch folder. The fixture writes real folders and registry
 * values; each fixture test then runs discover_live_editors on that machine and compares the hits
 * by their path relative to the scratch folder. Registry traces are read before the bounded folder
 * search starts, so a search cut short by the clock still returns the registry hits. Two plain
 * tests pin the rules for trace names and for skipped folder names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "fake_machine.hpp"
#include "le_scan.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "support/links.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::platform::FakeMachine;
using vnk::test::live_editor_of_version;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;
using vnk::test::write_live_editor;

namespace {

// In this key and in Layers the fixture puts the program path in the value's name, not in its
// data.
constexpr std::string_view kMuiCache = "HKCU\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache";
constexpr std::string_view kLayers = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
constexpr std::string_view kShellFolders =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A clock whose time is zero for its first `limit` readings and ten seconds afterwards.
class CountingClock final : public vnk::platform::Clock {
 public:
  explicit CountingClock(std::size_t limit) : limit_(limit) {}
  std::chrono::system_clock::time_point now() const override { return {}; }
  std::chrono::steady_clock::time_point steady_now() const override {
    // The old count is compared, so with limit 1 the first reading is zero and the second is
    // already ten seconds.
    return calls_++ < limit_ ? std::chrono::steady_clock::time_point{}
                             : std::chrono::steady_clock::time_point{std::chrono::seconds(10)};
  }
  std::size_t calls() const { return calls_; }

 private:
  std::size_t limit_;
  // Mutable because the clock interface is const, and atomic so that readings from different
  // threads would all be counted.
  mutable std::atomic<std::size_t> calls_{0};
};

// A machine with Live Editor copies in the registry traces, the desktop and drive C.
class Discovery : public ::testing::Test {
 protected:
  Discovery() {
    const auto le = [&](std::string_view rel, std::optional<std::string> version) {
      // Without a version the default tree is written: still a Live Editor folder, but one with no
      // version to read.
      write_live_editor(tmp_ / rel, version ? live_editor_of_version(*version) : vnk::test::LiveEditorTree{});
    };
    // Registry traces only.
    le("reg/LE1", "27.0");
    le("reg/LE2", std::nullopt);
    // This folder lacks the program files, so its registry trace below must give no hit.
    std::filesystem::create_directories(tmp_ / "reg" / "notle");
    // The desktop: depth 3 is looked into, depth 4 is not; the drive-root names do not apply.
    le("desk/a/b/LE3", "26.3");
    // Depth counts from the desktop: a is 1, b is 2, LE3 is 3, and LE4 at 4 is out of reach.
    le("desk/a/b/c/LE4", "26.9");
    le("desk/Windows/LEw", "26.1");
    le("desk/node_modules/LEn", "26.9");
    le("desk/x/.git", "26.9");
    le("outside/LEs", "26.9");
    // LEs can be reached from the desktop only through this link, so its absence from the hits
    // shows that links are not followed.
    vnk::test::plant_folder_link(tmp_ / "outside", tmp_ / "desk" / "linked");
    // Drive C.
    le("c/Games/LE", "26.5");
    // Depth 3 on the drive is already too deep, while Games/LE at depth 2 is found.
    le("c/Games/A/LE", "26.9");
    le("c/Program Files (x86)/LE", "26.9");
    le("c/Windows/LE", "26.9");
    // The editor folder itself bears a drive-root name, but at depth 2 that name no longer
    // excludes it.
    le("c/Tools/Program Files", "26.3");
    le("c/Tools/keys", "26.9");
    // The search must not enter this folder, registered below as the game's; LEg has the highest
    // version, so it would sort first if it were found.
    write_bytes(tmp_ / "c" / "Game27" / "FC27.exe", "MZ");
    le("c/Game27/LEg", "27.9");
    write_bytes(tmp_ / "c" / "P1" / "mm" / "FIFA Mod Manager.exe", "MZ");
    le("c/P1/le", "26.9");
    // P2 is not listed in packs_. Only the mod manager program beside its LE folder marks that
    // editor as belonging to a pack.
    write_bytes(tmp_ / "c" / "P2" / "mm" / "FIFA Mod Manager.exe", "MZ");
    le("c/P2/LE", "26.9");

    m_.drives.add('C', tmp_ / "c");
    m_.registry.set(kShellFolders, "Desktop", (tmp_ / "desk").string());
    m_.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", "Install Dir", (tmp_ / "c" / "Game27").string());
    m_.registry.set(kMuiCache, "\"" + (tmp_ / "reg" / "LE1" / "Launcher.exe").string() + "\".FriendlyAppName", "LE");
    // This names another program than the launcher, so it gives no folder, and LE1 remains a
    // single hit.
    m_.registry.set(kMuiCache, (tmp_ / "reg" / "LE1" / "LiveEditor.exe").string() + ".FriendlyAppName", "LE");
    m_.registry.set(kMuiCache, (tmp_ / "reg" / "notle" / "Launcher.exe").string() + ".ApplicationCompany", "x");
    // The launcher is recognised in any letter case. The drive search can reach this folder too,
    // yet it must be listed once and counted as a registry hit.
    m_.registry.set(kLayers, (tmp_ / "c" / "Games" / "LE" / "launcher.EXE").string(), "~ RUNASADMIN");
    m_.registry.set(kLayers, (tmp_ / "c" / "P1" / "le" / "Launcher.exe").string(), "~ RUNASADMIN");
    // The blanks around the folder must be trimmed before it is used.
    m_.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 26", "Install Dir", "  " + (tmp_ / "reg" / "LE2").string() + " ");

    PackInfo p1;
    p1.root = tmp_ / "c" / "P1";
    p1.main_dir = p1.root;
    p1.le_dir = p1.root / "le";
    packs_.push_back(p1);
  }

  std::vector<std::string> dirs(const std::vector<LiveEditorHit>& hits) const {
    std::vector<std::string> out;
    // Relative paths with forward slashes keep the expected lists independent of where the scratch
    // folder lies.
    for (const auto& h : hits) out.push_back(std::filesystem::relative(h.dir, tmp_.path()).generic_string());
    return out;
  }
  vnk::platform::Machine machine_with(const vnk::platform::Clock& clock) {
    // The clock is handed over by address, so it must outlive the machine built here.
    return vnk::platform::changed_machine(m_.machine(), {.clock = &clock});
  }

  ScratchDir tmp_;
  FakeMachine m_;
  std::vector<PackInfo> packs_;
};

}  // namespace

TEST(LiveEditorTraces, FolderOfALauncherProgram) {
  struct Case {
    const char* name;
    std::optional<std::string> folder;
  };
  // The quotes may close after the program or after the whole name, and either known suffix may
  // follow or be absent. An unknown suffix such as .old, another program, or a launcher without a
  // full folder gives nothing. At the top of a drive the separator stays, since C: alone would not
  // mean the root.
  const Case cases[] = {
      {"D:\\Tools\\LE\\Launcher.exe.FriendlyAppName", "D:\\Tools\\LE"},
      {" \"D:\\Tools\\LE\\Launcher.exe\".FriendlyAppName", "D:\\Tools\\LE"},
      {"\"D:\\Tools\\LE\\Launcher.exe.FriendlyAppName\"", "D:\\Tools\\LE"},
      {"D:\\Tools\\LE\\launcher.EXE.ApplicationCompany", "D:\\Tools\\LE"},
      {"D:/Tools/LE/Launcher.exe", "D:/Tools/LE"},
      {"C:\\Launcher.exe", "C:\\"},
      {"D:\\Tools\\LE\\LiveEditor.exe.FriendlyAppName", std::nullopt},
      {"D:\\Tools\\LE\\Launcher.exe.old", std::nullopt},
      {"\\Launcher.exe", std::nullopt},
      {"Launcher.exe", std::nullopt},
      {".FriendlyAppName", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = trace_folder(c.name);
    EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, c.folder) << c.name;
  }
}

TEST(LiveEditorSearchNames, SkippedFolders) {
  for (const char* name : {"node_modules", ".git", "keys"}) {
    EXPECT_TRUE(is_never_searched(name, false)) << name;
    EXPECT_TRUE(is_never_searched(name, true)) << name;
  }
  // These names are skipped only when the second argument says the folder lies directly under a
  // drive.
  for (const char* name : {"windows", "program files", "program files (x86)", "programdata", "$recycle.bin",
                           "system volume information"}) {
    EXPECT_FALSE(is_never_searched(name, false)) << name;
    EXPECT_TRUE(is_never_searched(name, true)) << name;
  }
  EXPECT_FALSE(is_never_searched("games", true));
}

TEST_F(Discovery, RegistryTracesThenBoundedFolderSearch) {
  const LiveEditorSearch found = discover_live_editors(packs_, m_.machine());
  // Highest version first: 27.0, 26.5, then the two 26.3 folders with drive C ahead of the
  // desktop, then 26.1, and last the one without a version.
  EXPECT_EQ(dirs(found.hits), (std::vector<std::string>{"reg/LE1", "c/Games/LE", "c/Tools/Program Files", "desk/a/b/LE3",
                                                         "desk/Windows/LEw", "reg/LE2"}));
  // In order: elapsed milliseconds, registry hits, search hits, and whether time ran out. The
  // trace into P1 is not counted, because that editor belongs to a pack.
  EXPECT_EQ(found.stats, (ScanStats{0, 3, 3, false}));
  for (const auto& h : found.hits) EXPECT_EQ(h.source, LeSource::External);
  EXPECT_EQ(found.hits[0].game, GameEdition::Fc27);
  EXPECT_EQ(found.hits.back().version, std::nullopt);
}

TEST_F(Discovery, PackFoldersAndAGameFolderAreNeverListed) {
  PackInfo p2;
  p2.root = tmp_ / "c" / "P2";
  p2.le_dir = p2.root / "LE";
  const auto keys = pack_live_editor_keys(packs_);
  EXPECT_TRUE(is_pack_live_editor(tmp_ / "c" / "P1" / "le", keys));
  // The empty last part adds a trailing separator, which must not change the answer.
  EXPECT_TRUE(is_pack_live_editor(tmp_ / "c" / "P2" / "LE" / "", keys));  // beside mm\FIFA Mod Manager.exe
  EXPECT_FALSE(is_pack_live_editor(tmp_ / "c" / "Games" / "LE", keys));
  EXPECT_FALSE(is_pack_live_editor(tmp_ / "c" / "Games" / "A" / "LE", keys));

  // A trace into the game folder is a registry hit even though the search never enters it.
  m_.registry.set(kLayers, (tmp_ / "c" / "Game27" / "LEg" / "Launcher.exe").string(), "~");
  auto found = discover_live_editors(packs_, m_.machine());
  // LEg carries 27.9, so it now sorts ahead of LE1 with 27.0.
  EXPECT_EQ(dirs(found.hits).front(), "c/Game27/LEg");
  EXPECT_EQ(found.stats.registry_hits, 4u);
  EXPECT_EQ(found.stats.scan_hits, 3u);
}

TEST_F(Discovery, DeadlineCutsTheSearchAndKeepsWhatWasFound) {
  // This limit cannot be reached, so time stands still and the clock only counts how often a full
  // search reads it.
  CountingClock unlimited(std::numeric_limits<std::size_t>::max());
  const LiveEditorSearch full = discover_live_editors(packs_, machine_with(unlimited));
  const std::size_t total = unlimited.calls();
  // The count is a usable upper bound for the loop below only if this search ran to its end.
  ASSERT_FALSE(full.stats.timed_out);
  const auto full_dirs = dirs(full.hits);

  // The registry phase alone outlasting the budget: only registry hits.
  CountingClock at_once(1);
  const LiveEditorSearch early = discover_live_editors(packs_, machine_with(at_once));
  EXPECT_EQ(dirs(early.hits), (std::vector<std::string>{"reg/LE1", "c/Games/LE", "reg/LE2"}));
  // The start is read as zero and the next reading as ten seconds, hence 10000 milliseconds and no
  // search hits.
  EXPECT_EQ(early.stats, (ScanStats{10000, 3, 0, true}));

  // Every cut point keeps a growing subset of the full result. (A folder whose listing was cut
  // before its changelog may have no version.)
  std::vector<std::string> previous = dirs(early.hits);
  bool cut_midway = false;
  // Each round lets the clock jump one reading later, so together they cut the search at every
  // point where it looks at the time.
  for (std::size_t limit = 1; limit <= total; ++limit) {
    CountingClock clock(limit);
    const LiveEditorSearch got = discover_live_editors(packs_, machine_with(clock));
    const auto now = dirs(got.hits);
    for (const auto& d : previous) EXPECT_NE(std::find(now.begin(), now.end(), d), now.end()) << limit << " lost " << d;
    for (const auto& d : now) EXPECT_NE(std::find(full_dirs.begin(), full_dirs.end(), d), full_dirs.end()) << d;
    // The registry gives 3 hits and the full search 6, so a cut midway is one that returns 4 or 5.
    if (got.stats.timed_out && now.size() > previous.size() && now.size() < full_dirs.size()) cut_midway = true;
    // A folder found both ways would break this sum if it were counted twice.
    EXPECT_EQ(got.stats.scan_hits + got.stats.registry_hits, now.size());
    previous = now;
  }
  EXPECT_TRUE(cut_midway);
  // With the limit equal to the number of readings, even the last one is still zero.
  CountingClock enough(total);
  EXPECT_FALSE(discover_live_editors(packs_, machine_with(enough)).stats.timed_out);
}
