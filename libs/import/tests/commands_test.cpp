// Import, inspect and deletion steps with the application's inputs handed in.
#include <gtest/gtest.h>

#include "test_names.hpp"

#include <fstream>

#include <fmt/format.h>

#include "error.hpp"
#include "fake_clock.hpp"
#include "fake_disk_space.hpp"
#include "support/links.hpp"
#include "support/rar_fixtures.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/import/commands.hpp"

namespace vnk::import {
namespace {

using test::make_rar_of;
using test::ScratchDir;

constexpr core::GameEdition kFc26 = core::GameEdition::Fc26;
constexpr core::GameEdition kFc27 = core::GameEdition::Fc27;


// Owns what an ImportEnv refers to, so it must outlive the call it is handed to. The cancel flag
// stays set once a test sets it, which is why a test that shares one Env cancels last.
struct Env {
  std::atomic<bool> cancel{false};
  platform::FakeClock clock;
  platform::FakeDiskSpace disk;
  // The null field is the progress callback, so the commands here run without a listener. The
  // password matches the archives made with kPassword; one made with another password counts as
  // locked.
  ImportEnv import() { return ImportEnv{cancel, nullptr, kPassword, clock, disk, platform::system_file_times()}; }
};

// A match needs the same edition and the same name apart from version and spacing, and the folder
// being installed must not come back as its own older copy.
TEST(FindOlderPack, SameNameSameEditionOtherFolder) {
  const std::vector<PackRef> known = {
      {"Pack Demo FC26 v1", "/p/other-edition", kFc27},
      {"Pack Demo FC26 (v1.5)", "/p/NEW/", kFc26},
      {"Something Else", "/p/else", kFc26},
      {"Pack  Demo FC26 v1", "/p/old", kFc26},
      {"Pack Demo FC26 v0", "/p/older", kFc26},
  };
  // Traced through the list: the first entry has another edition, the second lies at the new root
  // itself, written in other case and with a final slash, and the third has another name. The
  // fourth matches although its name has two spaces and ends in v1, and it is returned rather than
  // /p/older, which stands after it.
  auto older = find_older_pack(known, "Pack Demo FC26 v2", kFc26, "/p/new");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->root, "/p/old");
  // The edition field decides, not the text in the name: this entry is called FC26 but recorded
  // under FC27, and asking for FC27 finds it.
  EXPECT_EQ(find_older_pack(known, "Pack Demo FC26 v2", kFc27, "/p/new")->root, "/p/other-edition");
  // A name that is nothing but a version has no pack name left to compare, so it must not match.
  EXPECT_FALSE(find_older_pack(known, "v2", kFc26, "/p/new"));
  // The edition word inside the name still counts as part of the name: FC27 in the name does not
  // match the FC26 packs, even when FC26 is the edition asked for.
  EXPECT_FALSE(find_older_pack(known, "Pack Demo FC27", kFc26, "/p/new"));

  EXPECT_EQ(older_pack_json(std::nullopt).dump(), "null");
  // Spacing is evened out for the comparison only; the stored name comes back with both spaces.
  EXPECT_EQ(older_pack_json(*older).dump(), R"({"name":"Pack  Demo FC26 v1","root":"/p/old"})");
}

TEST(ExtractPack, InstallsAPackUnderANewParent) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"Pack FC26/Main/mm/" + kExe, "exe"}}, dir / "dl.rar",
                                {.password = std::string(kPassword)});
  Env env;
  // None of the folders a, b and Bo mod exist yet, so the command has to create the whole chain
  // before it extracts.
  auto done = extract_pack(vols[0], dir / "a/b/Bo mod", env.import());
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->root, dir / "a/b/Bo mod/Pack FC26");
  EXPECT_EQ(done->listing.volumes, vols);
  EXPECT_EQ(core::read_file(done->root / "Main/mm" / vnk::core::path_from_utf8(kExe)).value_or(""), "exe");

  // The null second argument becomes "older":null. Paths go through Json and dump() so that
  // separators and other special characters are escaped as in the real output, and the doubled
  // braces are fmt's way to write single ones.
  EXPECT_EQ(import_result_json(vols[0], nullptr, core::Json{{"ok", true}}, done->root).dump(),
            fmt::format(R"({{"archive":{},"older":null,"pack_info":{{"ok":true}},"root":{}}})",
                        core::Json(core::path_text(vols[0])).dump(), core::Json(core::path_text(done->root)).dump()));
}

// Each archive is made to fail at one particular check, and the expected text shows which check
// answered. The plain archive is sound, so it gets as far as making the parent folder.
TEST(ExtractPack, RefusalsInOrder) {
  ScratchDir dir;
  const auto plain = make_rar_of(dir.path(), {{"P/Main/mm/" + kExe, "exe"}}, dir / "plain.rar");
  // Encrypted with a password other than the one in Env, so the supplied one is refused and the
  // user sees the same text as for any password-protected file.
  const auto locked = make_rar_of(dir.path(), {{"zz/x", "x"}, {"P/Main/mm/" + kExe, "exe"}}, dir / "locked.rar",
                                  {.password = "OTHER12345"});
  const auto unsafe = make_rar_of(dir.path(), {{"zz/x", "x"}, {"P/Main/mm/" + kExe, "exe"}}, dir / "unsafe.rar");
  // The entry is renamed inside the finished archive. Both names are four characters long, so the
  // header keeps its size.
  ASSERT_TRUE(test::rename_rar5_entry(unsafe[0], "zz/x", "../x"));
  const auto not_pack = make_rar_of(dir.path(), {{"P/readme.txt", "r"}}, dir / "notpack.rar");
  std::ofstream(dir / "a-file") << "x";

  Env env;
  EXPECT_EQ(extract_pack(dir / "absent.rar", dir / "out", env.import()).error(),
            ImportError::rar_not_found(dir / "absent.rar").message());
  EXPECT_EQ(extract_pack(locked[0], dir / "out", env.import()).error(), ImportError::password_protected().message());
  EXPECT_EQ(extract_pack(unsafe[0], dir / "out", env.import()).error(),
            "File RAR chứa đường dẫn không an toàn (../x), từ chối giải nén.");
  EXPECT_EQ(extract_pack(not_pack[0], dir / "out", env.import()).error(), ImportError::not_a_pack().message());
  // A regular file stands where a folder is needed, so creating the parent fails. Only the start
  // is compared, because the reason after the colon is the system's own text.
  EXPECT_TRUE(extract_pack(plain[0], dir / "a-file/sub", env.import())
                  .error()
                  .starts_with("Không tạo được thư mục " + (dir / "a-file/sub").string() + ": "));

  // A cancel that arrives during the listing stops before the parent folder is made.
  env.cancel = true;
  EXPECT_EQ(extract_pack(plain[0], dir / "cancelled", env.import()).error(), "Đã huỷ giải nén.");
  EXPECT_FALSE(fs::exists(dir / "cancelled"));
}

TEST(InspectReport, ListingDestinationAndOlderPack) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"Pack Demo FC26 v2/Main/mm/" + kExe, "exe"}}, dir / "dl.rar");
  // The folder the pack would land in is made beforehand, next to the archive; this is what turns
  // "exists" true below.
  fs::create_directories(dir / "Pack Demo FC26 v2");
  platform::FakeDiskSpace disk(777);
  int drive_asked = 0;
  InspectEnv env{kPassword, disk,
                 [&](core::GameEdition edition) -> std::optional<std::string> {
                   ++drive_asked;
                   EXPECT_EQ(edition, kFc26);
                   return std::nullopt;
                 },
                 [] {
                   // Two packs with the same name and different editions: only the FC26 one may be
                   // offered as the older copy.
                   return std::vector<PackRef>{{"Pack Demo FC26 v1", "/games/old", kFc26},
                                               {"Pack Demo FC26 v1", "/games/fc27", kFc27}};
                 }};
  auto report = inspect_report(vols[0], env);
  ASSERT_TRUE(report) << report.error();
  std::vector<std::string> keys;
  for (const auto& [k, v] : report->items()) keys.push_back(k);
  // Pins the complete set of keys, so a field that is added, dropped or renamed in the report
  // fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"archive", "dest_free", "dest_parent", "encrypted", "exists", "file_count",
                                            "game", "has_root_folder", "is_pack", "multi_volume", "older", "pack_name",
                                            "same_drive_as_library", "unpacked_size", "unsafe_entries", "volumes"}));
  // With no game drive known, the proposal falls back to the folder that holds the archive, and
  // whether it shares the library's drive is null, not false.
  EXPECT_EQ((*report)["dest_parent"], dir.path().string());
  EXPECT_EQ((*report)["dest_free"], 777);
  EXPECT_EQ((*report)["exists"], true);
  EXPECT_EQ((*report)["older"]["root"], "/games/old");
  EXPECT_EQ((*report)["same_drive_as_library"], nullptr);
  EXPECT_EQ((*report)["game"], "FC26");
  EXPECT_EQ((*report)["volumes"], core::Json::array({vols[0].string()}));
  // The drive lookup may be costly for the caller, so one report asks for it once.
  EXPECT_EQ(drive_asked, 1);

  // With the game installed, the proposal lies on its drive; an archive without an edition
  // is looked up as FC 27.
  const auto plain = make_rar_of(dir.path(), {{"Main/mm/" + kExe, "exe"}}, dir / "Plain.rar");
  // Free space that can't be determined must be reported as null, which differs from a full disk
  // with 0.
  disk.set(std::nullopt);
  // Answers for FC27 alone, so a lookup with another edition would leave the proposal beside the
  // archive and fail the checks below.
  env.game_drive = [](core::GameEdition edition) -> std::optional<std::string> {
    if (edition != kFc27) return std::nullopt;
    return "E:\\";
  };
  auto on_drive = inspect_report(plain[0], env);
  ASSERT_TRUE(on_drive) << on_drive.error();
  EXPECT_EQ((*on_drive)["dest_parent"], (fs::path("E:\\") / "Vantora" / "Bo mod").string());
  EXPECT_EQ((*on_drive)["same_drive_as_library"], true);
  EXPECT_EQ((*on_drive)["dest_free"], nullptr);
  EXPECT_EQ((*on_drive)["exists"], false);
  EXPECT_EQ((*on_drive)["older"], nullptr);

  EXPECT_EQ(inspect_report(dir / "absent.rar", env).error(), ImportError::rar_not_found(dir / "absent.rar").message());
}

TEST(DeleteArchiveVolumes, OnlyTheRecordedSet) {
  ScratchDir dir;
  std::vector<fs::path> vols;
  for (int i = 1; i <= 3; ++i) {
    // The volumes hold a single letter and are no real archives: deletion goes by the recorded
    // paths and must not need to read them.
    vols.push_back(dir / ("Pack.part" + std::to_string(i) + ".rar"));
    std::ofstream(vols.back()) << "v";
  }
  const std::optional<std::vector<fs::path>> recorded = vols;
  const std::string refusal = "Chỉ xoá được file RAR vừa giải nén.";
  // Refused without a record, with an empty record, and for a path that is in the record but is
  // not its first volume.
  EXPECT_EQ(delete_archive_volumes(vols[0], std::nullopt).error(), refusal);
  EXPECT_EQ(delete_archive_volumes(vols[0], std::vector<fs::path>{}).error(), refusal);
  EXPECT_EQ(delete_archive_volumes(vols[1], recorded).error(), refusal);

  // Deleted by hand already; a link in place of a volume is not followed.
  fs::remove(vols[1]);
  std::ofstream(dir / "elsewhere") << "keep";
  fs::remove(vols[2]);
  VNK_SYMBOLIC_LINK_OR_SKIP(dir / "elsewhere", vols[2]);
  // The path is given in lower case with a final slash and still matches the record. On a
  // case-sensitive file system pack.part1.rar names no file, yet the volume goes, so the recorded
  // spelling is what gets deleted. The volume already missing does not turn the result into an
  // error.
  ASSERT_TRUE(delete_archive_volumes(core::path_from_utf8(core::to_lower(core::path_text(vols[0])) + "/"), recorded));
  EXPECT_FALSE(fs::exists(vols[0]));
  EXPECT_TRUE(fs::is_symlink(vols[2]));
  EXPECT_TRUE(fs::exists(dir / "elsewhere"));
}

TEST(DeleteReplacedPack, RefusalsInOrderThenRemoval) {
  ScratchDir dir;
  const fs::path root = dir / "Old Pack";
  test::write_tree(root, {{"Main/mm/" + kExe, "exe"}});
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside/keep") << "keep";
  // A link inside the pack leads to a folder outside it; removing the pack must take the link and
  // leave the target's content.
  VNK_FOLDER_LINK_OR_SKIP(dir / "outside", root / "Main/link");

  bool processes_asked = false;
  auto request = [&] {
    // Built anew for each case, so every case starts from a request that would be accepted and one
    // change cannot leak into the next.
    return ReplacedPackDeletion{root,
                                root,
                                dir / "Current",
                                [&](const fs::path& p) -> std::optional<fs::path> {
                                  if (!fs::exists(p / "Main")) return std::nullopt;
                                  return p;
                                },
                                dir / "bin/vantora",
                                [&] {
                                  // Records that the process list was asked for. The names
                                  // returned are no reason to refuse, even though one equals the
                                  // app's own.
                                  processes_asked = true;
                                  return std::vector<std::string>{"bash", "vantora"};
                                }};
  };
  // Each row spoils one field of a good request. In the third, the current root differs from the
  // pack only by a final slash and must still count as the same folder.
  const struct {
    const char* refusal;
    std::function<void(ReplacedPackDeletion&)> change;
  } refusals[] = {
      {"Chỉ xoá được bản cũ vừa được thay.", [](auto& r) { r.replaced_pack.reset(); }},
      {"Chỉ xoá được bản cũ vừa được thay.", [&](auto& r) { r.replaced_pack = dir / "Other"; }},
      {"Không xoá bản Mod đang chọn.", [&](auto& r) { r.current_root = core::path_from_utf8(core::path_text(root) + "/"); }},
      {"Thư mục này không còn là bản Mod.", [](auto& r) { r.open_pack_root = [](const fs::path&) { return std::nullopt; }; }},
      {"Thư mục này không phải gốc bản Mod.",
       [&](auto& r) { r.open_pack_root = [&](const fs::path&) { return std::optional(dir.path()); }; }},
      {"App Vantora đang chạy từ trong thư mục này, không xoá được.",
       [&](auto& r) { r.own_executable = root / "tools/vantora"; }},
      {"Hãy tắt game, Mod Manager và Live Editor trước khi xoá.",
       [](auto& r) { r.running_process_names = [] { return std::vector<std::string>{"x", "launcher.exe"}; }; }},
  };
  for (const auto& c : refusals) {
    ReplacedPackDeletion r = request();
    c.change(r);
    // Reset for each row. The last row brings its own process list, which leaves this flag alone.
    processes_asked = false;
    EXPECT_EQ(delete_replaced_pack(r).error(), c.refusal);
    EXPECT_FALSE(processes_asked) << c.refusal;  // every refusal above comes before the process query
  }
  // A folder whose name only starts like the pack's is not inside it.
  ReplacedPackDeletion beside = request();
  beside.own_executable = dir / "Old Pack 2/vantora";
  ASSERT_TRUE(delete_replaced_pack(beside));
  EXPECT_TRUE(processes_asked);
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(dir / "outside/keep"));
}

}  // namespace
}  // namespace vnk::import
