/*
 * Checks how the mods of a pack get into the Mod Manager library, using real folders in a scratch
 * directory and two fake drives. sync() opens the pack again and calls sync_mod_library, which
 * leaves the marker da_mo_lan_dau.txt behind after a completed run. That marker decides what the
 * next run does: a first open clears foreign mods out of the stores, a later one only repairs the
 * pack's own. Tests therefore either build on the state left by the sync before or write or remove
 * the marker by hand. The last tests call the path and folder helpers directly.
 */
#include <gtest/gtest.h>

#include "fake_machine.hpp"
#include "mod_library.hpp"
#include "mods.hpp"
#include "support/game_tree.hpp"
#include "support/links.hpp"
#include "support/mods_fixtures.hpp"
#include "vnk/core/files.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::platform::FakeMachine;
using vnk::test::PackTree;
using vnk::test::file_text;
using vnk::test::ScratchDir;
using vnk::test::tree_snapshot;
using vnk::test::write_bytes;
using vnk::test::write_pack_tree;

namespace {

// A nested FC 27 pack with code P1 and the mods a.fifamod, b.fifamod (two parts), with a C
// drive whose Mod Manager mods folder is the library and a D drive with a second store.
class SyncModLibrary : public ::testing::Test {
 protected:
  SyncModLibrary() {
    fs::create_directories(tmp_ / "c");
    fs::create_directories(tmp_ / "d");
    m_.drives.add('C', tmp_ / "c");
    m_.drives.add('D', tmp_ / "d");
    PackTree tree;
    // The line end is not part of the code: the mods are still found in the folder P1.
    tree.ma_goi = "P1\r\n";
    mm_ = write_pack_tree(tmp_ / "pack", tree) / "mm";
    own_ = mm_ / "mod_cua_bo" / "P1";
    // The three files have 4, 6 and 2 bytes. Size is what the sync compares when it decides
    // whether a library copy is good, so tests break a copy by giving it another length.
    write_bytes(own_ / "a.fifamod", "AAAA");
    write_bytes(own_ / "b.fifamod", "BBBBBB");
    write_bytes(own_ / "b.fifamod.1", "b1");
    // Neither store is created here. A real sync has to make the library itself, and the D store
    // exists only once a test writes into it.
    library_ = tmp_ / "c" / "FIFA Mod Manager" / "Mods" / "FC27";
    d_store_ = tmp_ / "d" / "FIFA Mod Manager" / "Mods" / "FC27";
  }

  PackInfo pack() {
    auto p = open_pack(tmp_ / "pack");
    // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded
    // here and the test goes on with an empty PackInfo.
    EXPECT_TRUE(p.has_value());
    return p ? *p : PackInfo{};
  }
  ModSyncResult sync(bool dry_run = false, std::optional<ModLibrary> lib = std::nullopt) {
    if (!lib) lib = ModLibrary{library_, ModLibrarySource::SingleFolder};
    return sync_mod_library(pack(), lib, dry_run, m_.machine());
  }
  std::string q(const fs::path& p) { return "\"" + p.string() + "\""; }
  std::string log_line(std::string_view first, std::string_view cleaned, int removed, int loaded,
                       std::string_view label = "thu muc kho duy nhat") {
    // The time can be a constant because it comes from the fake machine's clock. `cleaned` must
    // bring its own leading blank, as the log puts one before each cleaned folder and none when
    // the list is empty.
    return "Tue 11/14/2023 22:13:20.00 | lan dau: " + std::string(first) + " | kho " + q(library_) +
           " | tim theo: " + std::string(label) + " | da don:" + std::string(cleaned) + " | xoa " +
           std::to_string(removed) + " file, nap " + std::to_string(loaded) + " file\r\n";
  }

  // The state of a first open: a good separate copy of a.fifamod, foreign and misplaced mods,
  // a file that is no mod, a linked folder, a second store and a superseded pack folder.
  void first_open_state() {
    // From this state a first open removes 3 files, z.fifamod and sub/a.fifamod in the library and
    // x.fifamod in the D store, and loads 2, b.fifamod and b.fifamod.1. The copy of a.fifamod
    // already has the right 4 bytes. The file in OLD goes with its folder and is not counted.
    write_bytes(library_ / "a.fifamod", "AAAA");
    write_bytes(library_ / "z.fifamod", "zz");
    write_bytes(library_ / "sub" / "a.fifamod", "AAAA");
    write_bytes(library_ / "notes.txt", "keep");
    write_bytes(tmp_ / "outside" / "y.fifamod", "keep");
    // The file behind this link has the name of a foreign mod, so it would be deleted if the
    // cleaning followed links.
    vnk::test::plant_folder_link(tmp_ / "outside", library_ / "linked");
    write_bytes(d_store_ / "x.fifamod", "x");
    write_bytes(mm_ / "mod_cua_bo" / "OLD" / "old.fifamod", "old");
    write_bytes(tmp_ / "outside2" / "keep.txt", "keep");
    // Deleting OLD must take away the link itself and leave the folder it leads to.
    vnk::test::plant_folder_link(tmp_ / "outside2", mm_ / "mod_cua_bo" / "OLD" / "link");
  }

  ScratchDir tmp_;
  FakeMachine m_;
  fs::path mm_, own_, library_, d_store_;
};

TEST_F(SyncModLibrary, FirstOpenThenRepairThenNothingToDo) {
  first_open_state();

  ModSyncResult first = sync();
  EXPECT_EQ(first.status, StepStatus::Done);
  EXPECT_TRUE(first.warnings.empty());
  EXPECT_EQ(first.library, library_);
  const std::string cleaned = " " + q(library_) + " " + q(d_store_);
  EXPECT_EQ(first.detail, "Lần đầu mở bản Mod này: đã dọn kho mod" + cleaned + " (xoá 3 file), nạp 2 file mod của bản Mod vào " +
                              q(library_) + ".");
  EXPECT_FALSE(fs::exists(library_ / "z.fifamod"));
  // sub held nothing but the removed copy, so the emptied folder goes too.
  EXPECT_FALSE(fs::exists(library_ / "sub"));
  EXPECT_FALSE(fs::exists(d_store_ / "x.fifamod"));
  EXPECT_EQ(file_text(library_ / "notes.txt"), "keep");  // not a mod file
  EXPECT_EQ(file_text(tmp_ / "outside" / "y.fifamod"), "keep");  // behind a link
  EXPECT_FALSE(fs::equivalent(library_ / "a.fifamod", own_ / "a.fifamod"));  // a good copy is kept
  EXPECT_TRUE(fs::equivalent(library_ / "b.fifamod", own_ / "b.fifamod"));
  EXPECT_TRUE(fs::equivalent(library_ / "b.fifamod.1", own_ / "b.fifamod.1"));
  EXPECT_FALSE(fs::exists(mm_ / "mod_cua_bo" / "OLD"));
  EXPECT_EQ(file_text(tmp_ / "outside2" / "keep.txt"), "keep");
  EXPECT_EQ(file_text(mm_ / "da_mo_lan_dau.txt"), "P1 v2\r\n");
  const std::string log1 = log_line("co", cleaned, 3, 2);
  EXPECT_EQ(file_text(mm_ / "nhat_ky_mo_bo.txt"), log1);

  // Later open: a foreign mod added again stays, a copy of a.fifamod with another size is
  // replaced, the other store is left alone.
  write_bytes(library_ / "z.fifamod", "zz");
  // Removing first makes the next write create a new file. Writing into a name that is hard-linked
  // to the pack would change the pack's bytes as well.
  fs::remove(library_ / "a.fifamod");
  write_bytes(library_ / "a.fifamod", "AAAAAAAA");
  write_bytes(d_store_ / "x.fifamod", "x");
  ModSyncResult later = sync();
  EXPECT_EQ(later.status, StepStatus::Done);
  EXPECT_EQ(later.detail, "Kho mod " + q(library_) + ": đã nạp lại 1 file mod của bản Mod, thay 1 file hỏng.");
  EXPECT_TRUE(fs::exists(library_ / "z.fifamod"));
  EXPECT_TRUE(fs::exists(d_store_ / "x.fifamod"));
  EXPECT_TRUE(fs::equivalent(library_ / "a.fifamod", own_ / "a.fifamod"));
  // On a later open no folder is cleaned, so that list is empty. The 8-byte copy counts once as
  // removed and once as loaded.
  const std::string log2 = log_line("khong", "", 1, 1);
  EXPECT_EQ(file_text(mm_ / "nhat_ky_mo_bo.txt"), log1 + log2);

  ModSyncResult idle = sync();
  EXPECT_EQ(idle.detail, "Kho mod " + q(library_) + " đã đủ toàn bộ mod của bản Mod.");
  // A run with nothing to do still adds its line to the log, with two zeros.
  EXPECT_EQ(file_text(mm_ / "nhat_ky_mo_bo.txt"), log1 + log2 + log_line("khong", "", 0, 0));
}

TEST_F(SyncModLibrary, DryRunPredictsAndChangesNothing) {
  first_open_state();
  const auto before = tree_snapshot(tmp_.path());
  ModSyncResult dry = sync(true);
  // The comparison covers both stores, the pack, the marker and the log, so the dry run may not
  // leave even a log line.
  EXPECT_EQ(tree_snapshot(tmp_.path()), before);
  EXPECT_EQ(dry.status, StepStatus::Done);
  // The library's files are listed before those of the D store, and sub/a.fifamod before
  // z.fifamod. a.fifamod is missing from the last line because its good copy would be kept.
  EXPECT_EQ(dry.detail, "Dry-run (lần đầu): kho " + q(library_) + ", sẽ xoá 3 file, sẽ nạp 2 file.\n" +
                            "Thư mục bản cũ sẽ xoá trong mod_cua_bo: " + (mm_ / "mod_cua_bo" / "OLD").string() + "\n" +
                            "File sẽ xoá khỏi kho:\n  - " + (library_ / "sub" / "a.fifamod").string() + "\n  - " +
                            (library_ / "z.fifamod").string() + "\n  - " + (d_store_ / "x.fifamod").string() + "\n" +
                            "File mod sẽ nạp (liên kết cứng): b.fifamod, b.fifamod.1");

  // A later open whose copy of a.fifamod has another size: removed, then loaded again.
  write_bytes(mm_ / "da_mo_lan_dau.txt", "P1 v2\r\n");
  write_bytes(library_ / "a.fifamod", "AAAAAAAA");
  // sub/a.fifamod goes too: a copy of one of the pack's mods outside the library's top level.
  const std::string later = sync(true).detail;
  // Only the first line is compared. The 2 removals are the 8-byte a.fifamod and sub/a.fifamod;
  // the 3 loads are a.fifamod and the two parts of b. The foreign z.fifamod and the D store no
  // longer count, as this is not a first open.
  EXPECT_EQ(later.substr(0, later.find('\n')), "Dry-run (lần sau): kho " + q(library_) + ", sẽ xoá 2 file, sẽ nạp 3 file.");

  // A library that does not exist is not created; every mod is to be loaded.
  const fs::path missing = tmp_ / "c" / "nowhere" / "FIFA Mod Manager" / "Mods" / "FC27";
  ModSyncResult none = sync(true, ModLibrary{missing, ModLibrarySource::FromConfig});
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(none.detail, "Dry-run (lần sau): kho " + q(missing) +
                             ", sẽ xoá 0 file, sẽ nạp 3 file.\nFile mod sẽ nạp (liên kết cứng): a.fifamod, b.fifamod, "
                             "b.fifamod.1");
}

TEST_F(SyncModLibrary, CopiesAcrossDrivesWithTheAdvice) {
  // The fake machine refuses hard links with this error, so the sync has to fall back to copying.
  // The bytes then agree but the files are separate, and the advice is added to the usual text
  // while the status stays Done.
  m_.links.refuse_with = "Invalid cross-device link (os error 18)";
  ModSyncResult r = sync();
  EXPECT_EQ(r.status, StepStatus::Done);
  EXPECT_EQ(file_text(library_ / "b.fifamod"), "BBBBBB");
  EXPECT_FALSE(fs::equivalent(library_ / "b.fifamod", own_ / "b.fifamod"));
  EXPECT_EQ(r.detail, "Lần đầu mở bản Mod này: đã dọn kho mod " + q(library_) + " (xoá 0 file), nạp 3 file mod của bản Mod vào " +
                          q(library_) + ".\nBản Mod nằm khác ổ với kho mod nên phải chép mod (tốn gấp đôi dung lượng). "
                                        "Nên giải nén bản Mod vào cùng ổ với game.");
}

TEST_F(SyncModLibrary, SkipsWithoutPackCodeOrModFiles) {
  write_bytes(library_ / "z.fifamod", "zz");
  fs::remove(mm_ / "ma_goi.txt");
  const auto before = tree_snapshot(tmp_.path());
  for (bool dry : {false, true}) {
    ModSyncResult r = sync(dry);
    EXPECT_EQ(r.status, StepStatus::Skipped);
    EXPECT_EQ(r.detail, "Không có ma_goi.txt, bỏ qua bước nạp mod.");
  }
  // Neither mode cleaned the library or wrote a marker or log line, although no marker was there
  // and the run would have been a first open.
  EXPECT_EQ(tree_snapshot(tmp_.path()), before);

  // Only a continuation file: no mod to load.
  write_bytes(mm_ / "ma_goi.txt", "P2");
  // A part number without the file it continues gives no mod, so the folder counts as empty.
  write_bytes(mm_ / "mod_cua_bo" / "P2" / "x.fifamod.2", "x");
  ModSyncResult r = sync();
  EXPECT_EQ(r.status, StepStatus::Skipped);
  EXPECT_EQ(r.detail, "Không có file *.fifamod trong " + q(mm_ / "mod_cua_bo" / "P2") + ", bỏ qua bước nạp mod.");
  // The cleaning is skipped along with the loading; otherwise a pack without mods would empty the
  // library and put nothing in its place.
  EXPECT_TRUE(fs::exists(library_ / "z.fifamod"));
}

TEST_F(SyncModLibrary, MarkerDecidesFirstOpen) {
  struct Case {
    std::string marker;
    bool first_open;
  };
  // The first line that is not blank is compared with the pack code followed by " v2", after a
  // byte order mark and the blanks around it are dropped. The x in the third case stands on a
  // later line and is ignored.
  const Case cases[] = {
      {"P1", true},                              // older format
      {"P2 v2\r\n", true},                       // another pack code
      {"\xEF\xBB\xBF\r\n   P1 v2  \r\nx", false},  // mark, blank line, blanks around
      {"p1 v2", true},                           // byte for byte
  };
  for (const Case& c : cases) {
    write_bytes(mm_ / "da_mo_lan_dau.txt", c.marker);
    // A dry run leaves the marker as written, so the cases do not influence each other.
    ModSyncResult r = sync(true);
    EXPECT_EQ(r.detail.starts_with(c.first_open ? "Dry-run (lần đầu)" : "Dry-run (lần sau)"), true) << c.marker;
  }
}

TEST_F(SyncModLibrary, AFolderThatIsNoModsFolderIsOnlyRepaired) {
  // The pack's configuration names a games folder as the library.
  const fs::path games = tmp_ / "c" / "Games";
  write_bytes(games / "z.fifamod", "zz");
  write_bytes(games / "a.fifamod", "wrong size");
  // In a real store this copy below the top level would be removed. Here it has to stay, because
  // the folder does not end in FIFA Mod Manager/Mods/FC27 and is therefore not cleaned.
  write_bytes(games / "deep" / "a.fifamod", "AAAA");
  write_bytes(d_store_ / "x.fifamod", "x");
  ModSyncResult r = sync(false, ModLibrary{games, ModLibrarySource::FromConfig});
  EXPECT_EQ(r.status, StepStatus::Done);
  EXPECT_EQ(file_text(games / "z.fifamod"), "zz");
  EXPECT_EQ(file_text(games / "deep" / "a.fifamod"), "AAAA");
  EXPECT_TRUE(fs::equivalent(games / "a.fifamod", own_ / "a.fifamod"));
  EXPECT_FALSE(fs::exists(d_store_ / "x.fifamod"));  // a real store on a drive is still cleaned
  // Only the D store is named as cleaned, yet 2 files are counted: x.fifamod there and the
  // a.fifamod of wrong size in the games folder.
  EXPECT_EQ(r.detail, "Lần đầu mở bản Mod này: đã dọn kho mod " + q(d_store_) + " (xoá 2 file), nạp 3 file mod của bản Mod vào " +
                          q(games) + ".");

  // Without a library the pack's own Mods folder is used and counts as a mods folder.
  fs::remove(mm_ / "da_mo_lan_dau.txt");
  write_bytes(mm_ / "Mods" / "FC27" / "z.fifamod", "zz");
  // Called directly, because sync() would put its default library in place of an empty one.
  ModSyncResult own = sync_mod_library(pack(), std::nullopt, false, m_.machine());
  EXPECT_EQ(own.library, mm_ / "Mods" / "FC27");
  EXPECT_FALSE(fs::exists(mm_ / "Mods" / "FC27" / "z.fifamod"));
  const std::string log = file_text(mm_ / "nhat_ky_mo_bo.txt");
  // The label is fixed text with backslashes on every platform, not the path that was used.
  EXPECT_NE(log.find("| tim theo: khong tim duoc, dung Main\\mm\\Mods\\FC27 |"), std::string::npos) << log;
}

TEST_F(SyncModLibrary, LibraryThatCannotBeCreated) {
  // A regular file stands in the middle of the library path, so the folders below it cannot be
  // created.
  write_bytes(tmp_ / "c" / "blocked", "a file");
  const fs::path lib = tmp_ / "c" / "blocked" / "Mods" / "FC27";
  ModSyncResult r = sync(false, ModLibrary{lib, ModLibrarySource::FromConfig});
  EXPECT_EQ(r.status, StepStatus::Warn);
  EXPECT_EQ(r.detail, "Không tạo được thư mục kho mod " + q(lib) + ": Not a directory (os error 20)");
  EXPECT_EQ(r.warnings, std::vector<std::string>{r.detail});
  // Without the marker a later try still counts as a first open and does the cleaning that could
  // not take place here.
  EXPECT_FALSE(fs::exists(mm_ / "da_mo_lan_dau.txt"));
  EXPECT_FALSE(fs::exists(mm_ / "nhat_ky_mo_bo.txt"));
}

TEST_F(SyncModLibrary, NamesEqualIgnoringCaseShareOneSize) {
#ifdef _WIN32
  GTEST_SKIP() << "names that differ only in case are one file on Windows";
#endif
  write_bytes(own_ / "A.fifamod", "AAA");  // sorts before a.fifamod, whose size (4) decides
  write_bytes(mm_ / "da_mo_lan_dau.txt", "P1 v2");
  // Each of the four library files has the same bytes as the pack's file of the same name. Only
  // the size shared by a.fifamod and A.fifamod makes the 3-byte one count as wrong.
  write_bytes(library_ / "a.fifamod", "AAAA");
  write_bytes(library_ / "b.fifamod", "BBBBBB");
  write_bytes(library_ / "b.fifamod.1", "b1");
  write_bytes(library_ / "A.fifamod", "AAA");
  ModSyncResult r = sync();
  // A.fifamod (3 bytes) is a copy of a.fifamod's key with another size: removed and relinked.
  EXPECT_EQ(r.detail, "Kho mod " + q(library_) + ": đã nạp lại 1 file mod của bản Mod, thay 1 file hỏng.");
  EXPECT_TRUE(fs::equivalent(library_ / "A.fifamod", own_ / "A.fifamod"));
}

TEST(ModPaths, StoreFolders) {
  const fs::path mm = "/p/Main/mm";
  // Paths are compared ignoring case and with either kind of slash, also where the backslash is no
  // separator, and a slash at the end does no harm. The edition must match the last folder. What
  // passes here may be cleaned of foreign mods, so a drive root or a user's folder has to be
  // turned down.
  EXPECT_TRUE(is_mod_store_folder("D:\\fifa mod manager\\MODS\\fc26", GameEdition::Fc26, mm));
  EXPECT_TRUE(is_mod_store_folder("/x/FIFA Mod Manager/Mods/FC27/", GameEdition::Fc27, mm));
  EXPECT_FALSE(is_mod_store_folder("/x/FIFA Mod Manager/Mods/FC27", GameEdition::Fc26, mm));
  EXPECT_FALSE(is_mod_store_folder("D:\\", GameEdition::Fc26, mm));
  EXPECT_FALSE(is_mod_store_folder("C:\\Users\\Minh", GameEdition::Fc26, mm));
  EXPECT_FALSE(is_mod_store_folder("/x/Games/Mods/FC26", GameEdition::Fc26, mm));
  // The pack's own Mods folder is accepted although no FIFA Mod Manager folder stands above it;
  // the mm argument is what makes it known.
  EXPECT_TRUE(is_mod_store_folder("/p/Main/mm/Mods/FC26", GameEdition::Fc26, mm));
}

TEST(ModPaths, WalkRemoveAndOldFolders) {
  ScratchDir tmp;
  write_bytes(tmp / "s" / "b.txt", "b");
  write_bytes(tmp / "s" / "a" / "z.txt", "z");
  write_bytes(tmp / "s" / "a" / "c" / "y.txt", "y");
  write_bytes(tmp / "s" / "A.txt", "A");
  write_bytes(tmp / "elsewhere" / "e.txt", "e");
  // The link must show up neither among the folders nor, through e.txt, among the files.
  vnk::test::plant_folder_link(tmp / "elsewhere", tmp / "s" / "link");
  const fs::path s = tmp / "s";
  std::vector<fs::path> files{s / "A.txt", s / "a" / "c" / "y.txt", s / "a" / "z.txt", s / "b.txt"};
  // A link to a file does count as a file. Planting one can fail, for instance where the system
  // withholds the right to do so, and the expected list grows only if the link is there.
  if (vnk::test::plant_symbolic_link(tmp / "elsewhere" / "e.txt", s / "e_link.txt")) files.push_back(s / "e_link.txt");
  FolderWalk w = walk_folder(s);
  EXPECT_EQ(w.files, files);
  EXPECT_EQ(w.folders, (std::vector<fs::path>{s / "a", s / "a" / "c"}));
  // A missing folder gives an empty walk and not an error.
  EXPECT_TRUE(walk_folder(tmp / "missing").files.empty());

  write_bytes(tmp / "ro.fifamod", "x");
  // On Windows a read-only file cannot be deleted until that attribute is cleared. Elsewhere the
  // rights of the containing folder decide, so the removal succeeds there in any case.
  fs::permissions(tmp / "ro.fifamod", fs::perms::owner_read);
  EXPECT_TRUE(remove_file_forced(tmp / "ro.fifamod"));
  EXPECT_FALSE(fs::exists(tmp / "ro.fifamod"));
#ifdef _WIN32
  EXPECT_TRUE(remove_file_forced(tmp / "ro.fifamod").error().ends_with("(os error 2)"));
  EXPECT_TRUE(remove_file_forced(tmp / "s" / "a").error().ends_with("(os error 5)"));  // a folder: access denied
#else
  // The file is already gone, and a second removal reports that as an error instead of passing it
  // over.
  EXPECT_EQ(remove_file_forced(tmp / "ro.fifamod").error(), "No such file or directory (os error 2)");
  // A folder is refused, so a wrong path cannot take a whole tree with it.
  EXPECT_EQ(remove_file_forced(tmp / "s" / "a").error(), "Is a directory (os error 21)");
#endif

  fs::create_directories(tmp / "m" / "P1");
  fs::create_directories(tmp / "m" / "p1x");
  fs::create_directories(tmp / "m" / "OLD");
  write_bytes(tmp / "m" / "file", "f");
  vnk::test::plant_folder_link(tmp / "elsewhere", tmp / "m" / "linked");
  // The code is given as p1 while the folder is P1: the comparison ignores case, so P1 is the
  // current folder and not listed. p1x merely begins with the code and is old. The plain file and
  // the linked folder are left out.
  auto olds = list_old_pack_folders(tmp / "m", "p1");
  // Sorted so that the test does not depend on the order in which the folders are returned.
  std::sort(olds.begin(), olds.end());
  EXPECT_EQ(olds, (std::vector<fs::path>{tmp / "m" / "OLD", tmp / "m" / "p1x"}));
}

}  // namespace
