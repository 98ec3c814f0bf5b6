// The extraction stage on real archives: placement, progress, cancel, clean-up and refusals.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "test_names.hpp"

#include <fstream>

#include "extract.hpp"
#include "fake_clock.hpp"
#include "fake_disk_space.hpp"
#include "paths.hpp"
#include "rar.hpp"
#include "support/links.hpp"
#include "support/rar_fixtures.hpp"
#include "vnk/core/files.hpp"

namespace vnk::import {
namespace {

using test::make_rar_of;
using test::noise;
using test::ScratchDir;


// A clock that moves on by `step` each time it is read.
class TickingClock final : public platform::Clock {
 public:
  explicit TickingClock(std::chrono::milliseconds step) : step_(step) {}
  std::chrono::system_clock::time_point now() const override { return {}; }
  // Advances first and returns the new time, so the first reading is already one step past zero.
  // The time is mutable because the interface's method is const.
  std::chrono::steady_clock::time_point steady_now() const override { return t_ += step_; }

 private:
  std::chrono::milliseconds step_;
  mutable std::chrono::steady_clock::time_point t_{};
};

// Holds the inputs of one extraction and records its reports. The environment refers back to this
// object, so it must stay alive while the stage runs, and changing cancel from a hook reaches the
// running stage.
struct Harness {
  std::atomic<bool> cancel{false};
  platform::FakeClock clock;
  platform::FakeDiskSpace disk;
  std::vector<ImportProgress> reports;
  std::function<void(const ImportProgress&)> on_report;

  // Without another clock the fake one is used, which stands still unless a test moves it.
  ImportEnv env(const platform::Clock* other_clock = nullptr) {
    return ImportEnv{cancel,
                     [this](const ImportProgress& p) {
                       // Recorded before the hook runs, so a report whose hook cancels or throws
                       // is still counted.
                       reports.push_back(p);
                       if (on_report) on_report(p);
                     },
                     kPassword, other_clock ? *other_clock : clock, disk, platform::system_file_times()};
  }
};

// The marker keeps a missing file apart from an empty one when a comparison fails.
std::string read(const fs::path& p) { return core::read_file(p).value_or("<missing>"); }

// Uses EXPECT because ASSERT can't be used in a function that returns a value. A failed listing
// marks the test as failed and hands back an empty one.
RarListing listing_of(const fs::path& archive) {
  auto l = list_archive(archive, kPassword);
  EXPECT_TRUE(l) << (l ? "" : l.error().message());
  return l ? *l : RarListing{};
}

TEST(ExtractionStage, RootFolderPackLandsInPlace) {
  ScratchDir dir;
  const std::string big = noise(5000);
  test::write_tree(dir / "src", {{"Pack FC26/Main/mm/" + kExe, "exe"}, {"Pack FC26/Đặc biệt/tệp.bin", big},
                                 {"Pack FC26/Empty/", ""}});
  // 4 March 2021, 05:00 UTC: far enough in the past that a file stamped at extraction time can't
  // pass for it.
  const auto when = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{
      std::chrono::sys_days{std::chrono::year{2021} / 3 / 4} + std::chrono::hours{5}});
  fs::last_write_time(dir.path() / u8path("src/Pack FC26/Đặc biệt/tệp.bin"), when);
  // Volumes are limited to 2000 bytes while the large file alone has 5000, and the archive's own
  // name is not ASCII either.
  const auto vols = test::make_rar(dir / "src", dir.path() / u8path("Tải về.rar"), {.volume_bytes = 2000});
  const RarListing l = listing_of(vols[0]);
  ASSERT_TRUE(l.has_root_folder);

  Harness h;
  const fs::path parent = dir / "Bo mod";
  fs::create_directory(parent);
  auto root = run_extraction_stage(l, parent, h.env());
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_EQ(*root, parent / "Pack FC26");
  EXPECT_EQ(read(*root / "Main/mm" / vnk::core::path_from_utf8(kExe)), "exe");
  EXPECT_EQ(read(*root / u8path("Đặc biệt/tệp.bin")), big);
  EXPECT_TRUE(fs::is_directory(*root / "Empty"));
  // Compared in whole seconds, since the archive and the file system may keep fractions with
  // different precision.
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(fs::last_write_time(*root / u8path("Đặc biệt/tệp.bin"))),
            std::chrono::floor<std::chrono::seconds>(when));
  EXPECT_FALSE(fs::exists(parent / vnk::core::path_from_utf8(kTempFolderName)));

  // The frozen clock allows one report during the pass; the last one is the stage's own.
  ASSERT_EQ(h.reports.size(), 2u);
  EXPECT_LT(h.reports[0].done_bytes, l.unpacked_size);
  EXPECT_EQ(h.reports.back().done_bytes, l.unpacked_size);
  EXPECT_EQ(h.reports.back().total_bytes, l.unpacked_size);
  // The space is looked up once, for the parent the pack will land in and not for the temporary
  // folder.
  EXPECT_EQ(h.disk.asked(), std::vector<fs::path>{parent});
}

TEST(ExtractionStage, ArchiveWithoutRootFolderGetsOne) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"Main/mm/" + kExe, "exe"}, {"Main/Mods/a", "a"}}, dir.path() / u8path("Bản Mod v2.rar"));
  Harness h;
  // The archive has Main at its top, so the pack folder takes the archive's file name without
  // .rar.
  auto root = run_extraction_stage(listing_of(vols[0]), dir.path(), h.env());
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_EQ(*root, dir.path() / u8path("Bản Mod v2"));
  EXPECT_EQ(read(*root / "Main/mm" / vnk::core::path_from_utf8(kExe)), "exe");
  EXPECT_EQ(read(*root / "Main/Mods/a"), "a");
}

// On a case-sensitive file system PACK and pack would be two folders. The file stored under pack/
// must end up in PACK, or the pack would be split.
TEST(ExtractionStage, RootFolderSpeltTwoWaysEndsInOneFolder) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"PACK/Main/mm/" + kExe, "exe"}, {"pack/y", "y"}}, dir / "P.rar");
  Harness h;
  auto root = run_extraction_stage(listing_of(vols[0]), dir.path(), h.env());
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_EQ(read(dir / "PACK/y"), "y");
  EXPECT_FALSE(fs::exists(dir / kTempFolderName));
}

TEST(ExtractionStage, ProgressIsThrottled) {
  // The library hands over each small file in one block, so every file is one chance to report.
  ScratchDir dir;
  test::write_tree(dir / "src", {{"A/empty", ""}, {"P/Main/mm/" + kExe, "exe"}});  // top folders in name order
  // The index seeds the noise, so the 40 files differ in content.
  for (int i = 0; i < 40; ++i) test::write_tree(dir / "src", {{"P/f" + std::to_string(i), noise(1000, i)}});
  const auto vols = test::make_rar(dir / "src", dir / "P.rar");
  const RarListing l = listing_of(vols[0]);
  // With a step of 100 ms almost each chance may give a report. With 30 ms there may be at most 13
  // for about 42 chances, so several readings must pass between two reports. The last block is not
  // counted because it would reach the total, which is left to the closing report.
  for (auto [step, most] : {std::pair{30, 13}, {100, 42}}) {  // 42: the empty file, 40 of 41 blocks, the end
    // Each round needs its own destination, as the second would otherwise be refused because the
    // first one's folder exists.
    ScratchDir out;
    Harness h;
    TickingClock clock{std::chrono::milliseconds(step)};
    ASSERT_TRUE(run_extraction_stage(l, out.path(), h.env(&clock)));
    // Must stop the test when it fails: the lines below index the first report and read the last.
    ASSERT_GE(h.reports.size(), 3u);
    EXPECT_LE(h.reports.size(), static_cast<std::size_t>(most)) << step;
    // The empty first file is reported at once, with nothing done yet.
    EXPECT_EQ(h.reports[0].current_file, "A/empty");
    EXPECT_EQ(h.reports[0].done_bytes, 0u);
    for (std::size_t i = 1; i < h.reports.size(); ++i) EXPECT_GE(h.reports[i].done_bytes, h.reports[i - 1].done_bytes);
    // Only the stage's own last report reaches the total.
    for (std::size_t i = 0; i + 1 < h.reports.size(); ++i) EXPECT_LT(h.reports[i].done_bytes, l.unpacked_size);
    EXPECT_EQ(h.reports.back().done_bytes, l.unpacked_size);
  }
}

TEST(ExtractionStage, CancelMidFileLeavesNothingBehind) {
  ScratchDir dir;
  // Larger than one data block of the library (1 MiB).
  const auto vols = make_rar_of(dir.path(), {{"P/Main/mm/" + kExe, noise(1200000)}}, dir / "P.rar");
  const fs::path temp = dir / kTempFolderName;
  fs::create_directories(temp / "other");  // belongs to someone else
  Harness h;
  // Cancels from inside the first report. The file has 1200000 bytes and a block 1048576, so
  // 151424 bytes are still to come after the first block and the stop falls in the middle of the
  // file.
  h.on_report = [&](const ImportProgress&) { h.cancel = true; };
  TickingClock clock{std::chrono::milliseconds(100)};
  auto r = run_extraction_stage(listing_of(vols[0]), dir.path(), h.env(&clock));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ImportErrorKind::Cancelled);
  // No closing report follows a cancel; it would claim that everything was done.
  EXPECT_EQ(h.reports.size(), 1u);
  // Clean-up takes only this run's working folder. The shared temporary folder stays, because it
  // holds something that was there before.
  EXPECT_FALSE(fs::exists(temp / "P"));
  EXPECT_TRUE(fs::exists(temp / "other"));
  EXPECT_FALSE(fs::exists(dir / "P"));
}

TEST(ExtractionStage, AFaultInTheSinkIsRaisedAfterTheLibraryReturns) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"P/Main/mm/" + kExe, noise(2000)}}, dir / "P.rar");
  Harness h;
  // The hook runs beneath the library's callback, and an exception must not pass through the
  // library's own frames. It is kept and raised again once the call has returned.
  h.on_report = [](const ImportProgress&) { throw std::runtime_error("sink broke"); };
  // EXPECT_THROW checks only the type, so the inner handler compares the text and then throws the
  // same exception on.
  EXPECT_THROW(
      {
        try {
          (void)run_extraction_stage(listing_of(vols[0]), dir.path(), h.env());
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "sink broke");
          throw;
        }
      },
      std::runtime_error);
  // Clean-up has to happen on the way out of an exception as well, not only on a returned error.
  EXPECT_FALSE(fs::exists(dir / kTempFolderName));
  // The library is free again.
  Harness again;
  EXPECT_TRUE(run_extraction_stage(listing_of(vols[0]), dir.path(), again.env()));
}

TEST(ExtractionStage, RefusalsBeforeAnythingIsWritten) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"P/Main/mm/" + kExe, "exe"}}, dir / "P.rar");
  const RarListing l = listing_of(vols[0]);
  const fs::path out = dir / "out";
  fs::create_directory(out);

  Harness h;
  h.cancel = true;
  EXPECT_EQ(run_extraction_stage(l, out, h.env()).error().kind, ImportErrorKind::Cancelled);

  Harness small;
  // The only file has 3 bytes, yet the message asks for 1,0 GB: the need includes a reserve beyond
  // the unpacked size.
  small.disk.set(500ull << 20);
  EXPECT_EQ(run_extraction_stage(l, out, small.env()).error().message(),
            "Ổ đĩa còn trống 500,0 MB, cần 1,0 GB để giải nén.");
  RarListing huge = l;
  // Adding the reserve to a size five below the maximum would wrap round to a small number and let
  // the check pass. The need stays at the maximum instead, and the free space set next is one byte
  // short of it.
  huge.unpacked_size = ~0ull - 5;  // the need saturates
  small.disk.set(~0ull - 1);
  EXPECT_EQ(run_extraction_stage(huge, out, small.env()).error().need, ~0ull);

  fs::create_directory(out / "P");
  Harness taken;
  EXPECT_EQ(run_extraction_stage(l, out, taken.env()).error().message(),
            ImportError::destination_exists(out / "P").message());
  // None of the refusals so far may have left the temporary folder behind.
  EXPECT_FALSE(fs::exists(out / vnk::core::path_from_utf8(kTempFolderName)));
  // A dangling link counts as present.
  fs::remove(out / "P");
  VNK_SYMBOLIC_LINK_OR_SKIP(dir / "nowhere", out / "P");
  // fs::exists follows links and would answer no here, so the stage has to look at the link
  // itself.
  EXPECT_EQ(run_extraction_stage(l, out, taken.env()).error().kind, ImportErrorKind::DestinationExists);
}

TEST(ExtractionStage, DestinationAppearingMeanwhileIsNotOverwritten) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"P/Main/mm/" + kExe, "exe"}}, dir / "P.rar");
  Harness h;
  // The first report comes after the stage has checked the destination, so the folder appears
  // between that check and the final move. The move must fail instead of merging into or replacing
  // it.
  h.on_report = [&](const ImportProgress&) { fs::create_directories(dir / "P/theirs"); };
  auto r = run_extraction_stage(listing_of(vols[0]), dir.path(), h.env());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ImportErrorKind::DestinationExists);
  EXPECT_TRUE(fs::exists(dir / "P/theirs"));
  EXPECT_FALSE(fs::exists(dir / "P/Main"));
  EXPECT_FALSE(fs::exists(dir / kTempFolderName));
}

TEST(ExtractionStage, LinksInTheWorkingFolderAreNotFollowed) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"Main/mm/" + kExe, noise(300000)}}, dir / "P.rar");
  const fs::path precious = dir / "precious";
  fs::create_directories(precious);
  std::ofstream(precious / "keep.txt") << "keep";
  // The archive has no root folder, so the working folder is named after P.rar.
  const fs::path work = dir / "out" / vnk::core::path_from_utf8(kTempFolderName) / "P";
  // A working folder left by an earlier run, holding a link to a folder outside.
  fs::create_directories(work);
  VNK_FOLDER_LINK_OR_SKIP(precious, work / "old-link");

  Harness h;
  TickingClock clock{std::chrono::milliseconds(100)};
  // The second link appears while the file below Main is being written, so the clean-up after the
  // cancel meets a link that was not there at the start.
  h.on_report = [&](const ImportProgress&) {
    ASSERT_TRUE(vnk::platform::create_folder_link(precious, work / "Main" / "new-link"));
    h.cancel = true;
  };
  auto r = run_extraction_stage(listing_of(vols[0]), dir / "out", h.env(&clock));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ImportErrorKind::Cancelled);
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::exists(dir / "out" / vnk::core::path_from_utf8(kTempFolderName)));  // it was there before
  EXPECT_EQ(read(precious / "keep.txt"), "keep");
}

TEST(ExtractionStage, LinksPlantedUnderTheTemporaryNamesAreNeverFollowed) {
  // Someone else's folder behind a link where the import keeps its temporary or working
  // folder: nothing in it is deleted or written, the link itself goes, the pack lands.
  const std::string temp(kTempFolderName);
  // Plants the link once as the temporary folder itself and once as the working folder inside it.
  for (const std::string& planted : {temp, temp + "/P"}) {
    ScratchDir dir;
    const auto vols = make_rar_of(dir.path(), {{"P/Main/mm/" + kExe, "exe"}}, dir / "P.rar");
    const fs::path victim = dir / "victim";
    // Has a P of its own, the name the archive uses, so following the first link would lead
    // straight into this folder.
    test::write_tree(victim, {{"P/keep.txt", "keep"}});
    const fs::path out = dir / "out";
    // Makes only the folders above the link: out for the first case, out and the temporary folder
    // for the second.
    fs::create_directories((out / vnk::core::path_from_utf8(planted)).parent_path());
    VNK_FOLDER_LINK_OR_SKIP(victim, out / vnk::core::path_from_utf8(planted));

    Harness h;
    auto root = run_extraction_stage(listing_of(vols[0]), out, h.env());
    ASSERT_TRUE(root) << planted << ": " << root.error().message();
    EXPECT_EQ(read(out / "P/Main/mm" / vnk::core::path_from_utf8(kExe)), "exe") << planted;
    EXPECT_EQ(read(victim / "P/keep.txt"), "keep") << planted;
    // Exactly two entries, P and P/keep.txt: nothing was added to the other folder or taken from
    // it.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(victim), fs::recursive_directory_iterator()), 2) << planted;
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out / vnk::core::path_from_utf8(planted)))) << planted;
  }
}

TEST(ExtractArchive, RefusesUnsafeEntriesAndLinks) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"a/ok", "ok"}, {"zz/x", "bad"}}, dir / "U.rar");
  ASSERT_TRUE(test::rename_rar5_entry(vols[0], "zz/x", "../x"));
  RarListing l = listing_of(vols[0]);
  // Two levels deep, so that "../x" would land at out/x, still inside the scratch folder where the
  // check below can see it.
  const fs::path out = dir / "out" / "in";
  fs::create_directories(out);
  Harness h;
  EXPECT_EQ(extract_archive(l, out, h.env()).error().message(),
            "File RAR chứa đường dẫn không an toàn (../x), từ chối giải nén.");
  EXPECT_FALSE(fs::exists(dir / "out/x"));

  ScratchDir dir2;
  test::write_tree(dir2 / "src", {{"a/target", "t"}});
  VNK_SYMBOLIC_LINK_OR_SKIP("target", dir2 / "src/a/link");
  const auto linked = test::make_rar(dir2 / "src", dir2 / "L.rar", {.store_links = true});
  // A link entry is refused even though its target lies within the archive, and the error names
  // the entry, not the target.
  EXPECT_EQ(extract_archive(listing_of(linked[0]), dir2 / "out", h.env()).error().entries,
            std::vector<std::string>{"a/link"});
  EXPECT_FALSE(fs::exists(dir2 / "out/a/link"));
}

TEST(ExtractArchive, DamageMissingVolumesAndPasswords) {
  ScratchDir dir;
  const auto flipped = make_rar_of(dir.path(), {{"d/x.bin", noise(2000)}}, dir / "F.rar");
  // One changed byte in the stored data leaves the headers readable: the listing still succeeds
  // and the damage shows only on extraction.
  ASSERT_TRUE(test::flip_rar5_data_byte(flipped[0], "d/x.bin", 100));
  Harness h;
  EXPECT_EQ(extract_archive(listing_of(flipped[0]), dir / "f", h.env()).error().message(),
            ImportError::damaged("d/x.bin").message());

  const auto vols = make_rar_of(dir.path(), {{"d/big.bin", noise(9000)}}, dir / "M.rar", {.volume_bytes = 3000});
  const RarListing l = listing_of(vols[0]);
  // Removed after the listing was taken, so it is the extraction that has to notice the gap and
  // name the absent volume.
  fs::remove(vols[2]);
  EXPECT_EQ(extract_archive(l, dir / "m", h.env()).error().message(),
            ImportError::missing_part(core::path_text(vols[2])).message());
#ifndef _WIN32
  // A FIFO that took a volume's place after the listing is refused before the library opens it.
  ASSERT_EQ(::mkfifo(vols[2].c_str(), 0644), 0);
  // Opening a FIFO for reading waits until something writes to it, so without the check the test
  // would hang here. The text is the one for EINVAL, which is 22.
  EXPECT_EQ(extract_archive(l, dir / "m", h.env()).error().message(),
            "Không mở được file RAR \"" + core::path_text(vols[2]) + "\": Invalid argument (os error 22)");
#endif

  const std::string secret = noise(3000, 3);
  for (const auto& [password, ok] : {std::pair{std::string(kPassword), true}, {"OTHER12345", false}}) {
    ScratchDir d;
    const auto enc = make_rar_of(d.path(), {{"d/s.bin", secret}}, d / "E.rar", {.password = password});
    // The listing succeeds with the wrong password too, as the names are not encrypted; the
    // password is first put to use when the data is read.
    RarListing el = listing_of(enc[0]);
    auto r = extract_archive(el, d / "out", h.env());
    if (ok) {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(*r, "d");  // the folder entry comes last
      EXPECT_EQ(read(d / "out/d/s.bin"), secret);
    } else {
      EXPECT_EQ(r.error().kind, ImportErrorKind::PasswordProtected);
    }
  }
}

TEST(FreeSpaceAt, AsksForTheNearestExistingFolder) {
  ScratchDir dir;
  platform::FakeDiskSpace disk(12345);
  // None of the three folders exist, so the question goes to the scratch folder, the closest
  // parent that does.
  EXPECT_EQ(free_space_at(dir / "not/yet/there", disk), 12345u);
  EXPECT_EQ(disk.asked(), std::vector<fs::path>{dir.path()});
  disk.set(std::nullopt);
  EXPECT_EQ(free_space_at(dir.path(), disk), std::nullopt);
  // The real implementation must give some value for an existing folder; the amount depends on the
  // machine.
  EXPECT_TRUE(platform::system_disk_space().available_bytes(dir.path()).has_value());
}

}  // namespace
}  // namespace vnk::import
