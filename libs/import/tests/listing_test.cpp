// Listing real archives made by `rar`.
#include <gtest/gtest.h>

#include "test_names.hpp"

#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "name.hpp"
#include "rar.hpp"
#include "support/links.hpp"
#include "support/rar_fixtures.hpp"
#include "vnk/core/files.hpp"

namespace vnk::import {
namespace {

using test::make_rar_of;
using test::noise;
using test::RarOptions;
using test::ScratchDir;
using test::TreeEntry;


// A failed listing is recorded without stopping the test, and an empty RarListing comes back so
// that the caller's later expectations still run and report. Code that indexes into the result,
// such as volumes.front(), therefore needs a listing that succeeded.
RarListing listed(const fs::path& p, std::string_view password = kPassword) {
  auto l = list_archive(p, password);
  EXPECT_TRUE(l) << (l ? "" : l.error().message());
  return l ? *l : RarListing{};
}

// Mirror of listed() for archives that must fail. An unexpected success is recorded and gives a
// default ImportError, so error() is reached only when there is an error to read.
ImportError list_error(const fs::path& p, std::string_view password = kPassword) {
  auto l = list_archive(p, password);
  EXPECT_FALSE(l);
  return l ? ImportError{} : l.error();
}

TEST(ListArchive, PackUnderOneRootFolder) {
  ScratchDir dir;
  // The entry ending in a slash is a folder. It adds nothing to the totals below: 2 files, and 3
  // bytes of "exe" plus 5 of "12345" make the unpacked size of 8.
  const auto vols = make_rar_of(dir.path(),
                                {{"Pack Demo FC26 v2/Main/mm/" + kExe, "exe"},
                                 {"Pack Demo FC26 v2/Squads/a.bin", "12345"},
                                 {"Pack Demo FC26 v2/Empty/", ""}},
                                dir / "Download.rar");
  const RarListing l = listed(vols[0]);
  EXPECT_EQ(l.archive, vols[0]);
  EXPECT_EQ(l.volumes, vols);
  EXPECT_TRUE(l.has_root_folder);
  EXPECT_EQ(l.pack_name, "Pack Demo FC26 v2");
  // The edition comes from the FC26 in the root folder's name; the archive itself is called
  // Download.rar and says nothing about it.
  EXPECT_EQ(l.game, core::GameEdition::Fc26);
  EXPECT_TRUE(l.is_pack);
  EXPECT_EQ(l.file_count, 2u);
  EXPECT_EQ(l.unpacked_size, 8u);
  EXPECT_FALSE(l.multi_volume);
  EXPECT_FALSE(l.encrypted);
  EXPECT_TRUE(l.unsafe_entries.empty());
}

// One top folder is a root only if it wraps the pack. A lone Main is already pack content, so the
// name falls back to the archive's, while Main/Main has a real root called Main. Top names are
// compared without regard to case, so PACK and pack are one folder. A root alone does not make a
// pack, as Stuff shows, and the reserved temporary folder name is neither a root nor accepted as
// safe.
TEST(ListArchive, TopFolderShapes) {
  const struct {
    const char* what;
    std::initializer_list<TreeEntry> entries;
    bool root;
    const char* pack_name;
    bool is_pack;
    std::vector<std::string> unsafe;
  } cases[] = {
      {"Main at the top", {{"Main/mm/" + kExe, "m"}, {"Main/Mods/a", "a"}}, false, "Bản FC27 v1", true, {}},
      {"Main inside Main", {{"Main/Main/mm/" + kExe, "m"}}, true, "Main", true, {}},
      {"several tops", {{"mm/" + kExe, "m"}, {"readme.txt", "r"}}, false, "Bản FC27 v1", true, {}},
      {"a single file", {{"readme.txt", "r"}}, false, "Bản FC27 v1", false, {}},
      {"one top in two spellings", {{"PACK/Main/mm/" + kExe, "m"}, {"pack/y", "y"}}, true, "PACK", true, {}},
      {"top folder not a pack", {{"Stuff/a", "a"}}, true, "Stuff", false, {}},
      {"the temporary folder's name",
       {{".VNK_Dang_Giai_Nen/mm/" + kExe, "m"}},
       false,
       "Bản FC27 v1",
       false,
       {".VNK_Dang_Giai_Nen"}},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, because the archives all share one file name.
    ScratchDir dir;
    const auto vols = make_rar_of(dir.path(), c.entries, dir.path() / u8path("Bản FC27 v1.rar"));
    const RarListing l = listed(vols[0]);
    EXPECT_EQ(l.has_root_folder, c.root) << c.what;
    EXPECT_EQ(l.pack_name, c.pack_name) << c.what;
    EXPECT_EQ(l.is_pack, c.is_pack) << c.what;
    EXPECT_EQ(l.unsafe_entries, c.unsafe) << c.what;
    // The edition is read from the pack name that was chosen. With a root such as Stuff the result
    // is none, although the archive's own name contains FC27; the archive name counts only when it
    // supplied the pack name.
    EXPECT_EQ(l.game, l.pack_name == "Bản FC27 v1" ? std::optional(core::GameEdition::Fc27) : std::nullopt) << c.what;
  }
}

// A device name as the top folder is refused as a root, so both the pack name and the edition are
// taken from the archive's file name.
TEST(ListArchive, DeviceNameIsUnsafe) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows cannot hold a folder named CON, so no archive of one can be made here";
#endif
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"CON/a", "a"}}, dir.path() / u8path("Bản FC27 v1.rar"));
  const RarListing l = listed(vols[0]);
  EXPECT_FALSE(l.has_root_folder);
  EXPECT_EQ(l.pack_name, "Bản FC27 v1");
  EXPECT_FALSE(l.is_pack);
  // The file inside the folder and the folder's own entry are reported separately, and the order
  // of the list is part of the expectation.
  EXPECT_EQ(l.unsafe_entries, (std::vector<std::string>{"CON/a", "CON"}));
  EXPECT_EQ(l.game, core::GameEdition::Fc27);
}

// Unsafe entries must not make the listing fail: they are collected for the caller and still
// counted as files. The links are stored as links, so they appear as entries of their own.
TEST(ListArchive, UnsafeNamesAndLinksAreReportedAndStillCounted) {
  ScratchDir dir;
  // The placeholder names have the same length as the unsafe names patched in below: zz/x and ../x
  // have four characters, yx and /x two, zzzy and ..\y four. A changed placeholder needs a
  // replacement of equal length to keep that match.
  test::write_tree(dir / "src", {{"Pack/Main/mm/" + kExe, "m"}, {"zz/x", "abc"}, {"yx", "de"}, {"zzzy", "f"}});
  VNK_SYMBOLIC_LINK_OR_SKIP("Main", dir / "src/Pack/link");
  const auto vols = test::make_rar(dir / "src", dir / "P.rar", {.store_links = true});
  ASSERT_TRUE(test::rename_rar5_entry(vols[0], "zz/x", "../x"));
  ASSERT_TRUE(test::rename_rar5_entry(vols[0], "yx", "/x"));
  ASSERT_TRUE(test::rename_rar5_entry(vols[0], "zzzy", "..\\y"));
  const RarListing l = listed(vols[0]);
  // The order is checked too: /x is expected before ../x although it was patched in second.
  EXPECT_EQ(l.unsafe_entries, (std::vector<std::string>{"Pack/link", "/x", "../x", "..\\y"}));
  // The executable, the link and the three renamed files make five, so neither a link nor an
  // unsafe name lowers the count.
  EXPECT_EQ(l.file_count, 5u);
  EXPECT_FALSE(l.has_root_folder);
  EXPECT_FALSE(l.is_pack);  // several tops: the exe below the folder Pack is not where a pack keeps it

  // A link with a safe name counts for the top folder but never as the Mod Manager.
  ScratchDir dir2;
  test::write_tree(dir2 / "src", {{"Pack/Main/mm/real.exe", "m"}});
  VNK_SYMBOLIC_LINK_OR_SKIP("real.exe", dir2 / "src/Pack/Main/mm" / vnk::core::path_from_utf8(kExe));
  const auto linked = test::make_rar(dir2 / "src", dir2 / "L.rar", {.store_links = true});
  const RarListing m = listed(linked[0]);
  // Being a link is enough to be reported, even with a harmless name and a target in the same
  // folder.
  EXPECT_EQ(m.unsafe_entries, std::vector<std::string>{"Pack/Main/mm/" + kExe});
  EXPECT_TRUE(m.has_root_folder);
  EXPECT_FALSE(m.is_pack);
}

// The encrypted flag means that the offered password does not open the archive, not that the
// archive has a password. With only the data encrypted, names stay readable and the listing is
// complete even with a wrong password. With the headers encrypted, a wrong password hides the
// entries and leaves the archive's file name as the sole source.
TEST(ListArchive, Passwords) {
  const std::initializer_list<TreeEntry> pack = {{"Pack/Main/mm/" + kExe, "exe"}, {"Pack/big.bin", noise(3000)}};
  const struct {
    const char* what;
    RarOptions options;
    std::string_view offered;
    bool encrypted;
    std::uint64_t files;
  } cases[] = {
      {"data, our password", {.password = std::string(kPassword)}, kPassword, false, 2},
      {"data, another password", {.password = "OTHER12345"}, kPassword, true, 2},
      {"data, no password configured", {.password = std::string(kPassword)}, "", true, 2},
      {"headers, our password", {.header_password = std::string(kPassword)}, kPassword, false, 2},
      {"headers, another password", {.header_password = "OTHER12345"}, kPassword, true, 0},
      {"headers, no password configured", {.header_password = "OTHER12345"}, "", true, 0},
      {"solid data, another password", {.password = "OTHER12345", .solid = true}, kPassword, true, 2},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto vols = make_rar_of(dir.path(), pack, dir / "Pack FC26.rar", c.options);
    // The offered password is passed explicitly, since the default of listed() would hide the
    // cases that offer another one or none.
    const RarListing l = listed(vols[0], c.offered);
    EXPECT_EQ(l.encrypted, c.encrypted) << c.what;
    EXPECT_EQ(l.file_count, c.files) << c.what;
    // Zero files stands for unreadable headers: the name is then "Pack FC26" from the file instead
    // of "Pack" from the root folder.
    EXPECT_EQ(l.pack_name, c.files ? "Pack" : "Pack FC26") << c.what;
    EXPECT_EQ(l.is_pack, c.files != 0) << c.what;
    // Only the archive's file name carries FC26, so an edition is expected just when the root
    // folder could not be read.
    EXPECT_EQ(l.game, c.files ? std::nullopt : std::optional(core::GameEdition::Fc26)) << c.what;
  }
}

// Files of zero length have no content to decrypt, yet the right and the wrong password must still
// be told apart.
TEST(ListArchive, OnlyEmptyEncryptedFilesAreTested) {
  // The first element fixes the pair type of the list; the second is converted to it, so the
  // explicit std::string in the first is needed.
  for (const auto& [archive_password, encrypted] : {std::pair{std::string(kPassword), false}, {"OTHER12345", true}}) {
    ScratchDir dir;
    const auto vols = make_rar_of(dir.path(), {{"a/empty1", ""}, {"a/empty2", ""}}, dir / "E.rar",
                                  {.password = archive_password});
    EXPECT_EQ(listed(vols[0]).encrypted, encrypted) << archive_password;
  }
}

// One set is used for the whole test and is changed along the way, so the order matters: the
// renumbering comes first, the stray copy needs the second volume, and only then is that volume
// removed.
TEST(ListArchive, VolumeSets) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(),
                                {{"Bản Mod FC26/Main/mm/" + kExe, "exe"}, {"Bản Mod FC26/Đặc biệt/tệp.bin", noise(9000)}},
                                dir.path() / u8path("Bản Mod FC26.rar"), {.volume_bytes = 3000});
  // Noise hardly compresses, so 9000 bytes at 3000 per volume fill at least three. The check is
  // fatal because vols[2] is read below.
  ASSERT_GE(vols.size(), 3u);
  EXPECT_EQ(vols[0].filename(), u8path("Bản Mod FC26.part1.rar"));

  // Any volume chosen: listed from the first, every volume in order.
  const RarListing l = listed(vols[2]);
  EXPECT_EQ(l.archive, vols[0]);
  EXPECT_EQ(l.volumes, vols);
  EXPECT_TRUE(l.multi_volume);
  EXPECT_TRUE(l.has_root_folder);
  EXPECT_EQ(l.pack_name, "Bản Mod FC26");
  // 3 bytes of the executable and 9000 of noise: a file spread over several volumes is counted
  // once, not once for each volume.
  EXPECT_EQ(l.unpacked_size, 9003u);

  // The names the library goes on to, as `rar` names the volumes.
  for (std::size_t i = 0; i + 1 < vols.size(); ++i) EXPECT_EQ(next_volume_name(vols[i], false), vols[i + 1]);

  // part01 naming.
  const auto renamed = test::renumber_volumes(vols, 2);
  // With numbers padded to two digits, part02 must lead back to part01, and the next name must
  // keep the padding.
  EXPECT_EQ(listed(renamed[1]).volumes, renamed);
  for (std::size_t i = 0; i + 1 < renamed.size(); ++i) EXPECT_EQ(next_volume_name(renamed[i], false), renamed[i + 1]);

  // A later volume under a name of its own cannot be traced back to the first.
  fs::copy_file(renamed[1], dir / "other.rar");
  // The name other.rar has no part number to replace, so it is taken as the first volume itself,
  // and only the content shows that it is a later one.
  EXPECT_EQ(list_error(dir / "other.rar").message(),
            "Thiếu phần tập đầu tiên (\"other.rar\" không phải tập đầu), hãy để mọi phần cùng một thư mục.");

  // A volume missing in the middle.
  fs::remove(renamed[1]);
  // The first volume is present here, so the error has to name the second, which is the one the
  // user must fetch.
  EXPECT_EQ(list_error(renamed[0]).message(),
            "Thiếu phần Bản Mod FC26.part02.rar, hãy để mọi phần cùng một thư mục.");
}

// A download that stopped early must be told apart from a damaged archive: files that end too
// soon, or do not begin as a RAR, give Incomplete.
TEST(ListArchive, UnfinishedAndDamagedDownloads) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"Pack/Main/mm/" + kExe, "exe"}, {"Pack/big.bin", noise(9000)}},
                                dir / "P.rar", {.volume_bytes = 3000});
  // The cut is in the last volume but the first is listed, so the error proves that the later
  // volumes are examined too.
  test::truncate_file(vols.back(), fs::file_size(vols.back()) - 10);
  EXPECT_EQ(list_error(vols[0]).kind, ImportErrorKind::Incomplete);

  const auto single = make_rar_of(dir.path(), {{"Pack/Main/mm/" + kExe, "exe"}, {"Pack/big.bin", noise(9000)}},
                                  dir / "S.rar");
  test::truncate_file(single[0], 5000);
  EXPECT_EQ(list_error(single[0]).kind, ImportErrorKind::Incomplete);

  std::ofstream(dir / "random.rar", std::ios::binary) << noise(4000, 7);
  // The content has no RAR signature, which counts as an unfinished download and not as a damaged
  // one.
  EXPECT_EQ(list_error(dir / "random.rar").kind, ImportErrorKind::Incomplete);

  // Old-format volumes cannot be walked: the library's verdict stands.
  test::write_rar4_signature_file(dir / "Old.rar");
  test::write_rar4_signature_file(dir / "Old.r00");
  // Choosing the .r00 file leads back to Old.rar, and the error names that first volume instead of
  // the chosen file.
  EXPECT_EQ(list_error(dir / "Old.r00").message(), ImportError::damaged("Old.rar").message());

  EXPECT_EQ(list_error(dir / "absent.rar").message(),
            ImportError::rar_not_found(dir / "absent.rar").message());
}

#ifndef _WIN32
// A FIFO or device under an archive's or a volume's name would hold the library's open, and
// the lock of every later listing and import with it: such a file is refused at once.
TEST(ListArchive, SpecialFilesAreRefusedAtOnceAndTheNextArchiveIsListed) {
  ScratchDir dir;
  const auto good = make_rar_of(dir.path(), {{"Pack/Main/mm/" + kExe, "exe"}}, dir / "Good.rar");
  const auto set = make_rar_of(dir.path(), {{"Set/big.bin", noise(9000)}}, dir / "Set.rar", {.volume_bytes = 3000});
  // The second volume is replaced below and must have a successor, so that a volume in the middle
  // of the set is tested.
  ASSERT_GE(set.size(), 3u);
  ASSERT_EQ(::mkfifo((dir / "Pipe.rar").c_str(), 0644), 0);
  // Reading /dev/zero never reaches an end, whereas opening a FIFO for reading waits for a writer.
  // Both would hang the test if they were opened in the ordinary way.
  fs::create_symlink("/dev/zero", dir / "Device.rar");
  // The middle volume of the set replaced by a FIFO.
  fs::rename(set[1], dir / "kept.part");
  ASSERT_EQ(::mkfifo(set[1].c_str(), 0644), 0);

  // The chosen and the refused file differ in the last case: the set is listed from its intact
  // first volume, but the error must name the FIFO behind it.
  const struct {
    fs::path chosen;
    fs::path refused;
  } cases[] = {{dir / "Pipe.rar", dir / "Pipe.rar"}, {dir / "Device.rar", dir / "Device.rar"}, {set[0], set[1]}};
  for (const auto& c : cases) {
    const ImportError e = list_error(c.chosen);
    EXPECT_EQ(e.kind, ImportErrorKind::Io) << c.chosen;
    EXPECT_EQ(e.message(), "Không mở được file RAR \"" + c.refused.string() + "\": Invalid argument (os error 22)")
        << c.chosen;
    // Listing an ordinary archive right after each refusal shows that the refusal left no lock
    // held.
    EXPECT_EQ(listed(good[0]).file_count, 1u) << c.chosen;
  }
  fs::remove(set[1]);
  fs::rename(dir / "kept.part", set[1]);
  // With the real volume back in place the same set lists, so the refusal was due to the FIFO
  // alone.
  EXPECT_EQ(listed(set[0]).volumes, set);
}
#endif

TEST(ListArchive, EncryptedHeadersSkipTheVolumeCheck) {
  ScratchDir dir;
  const auto vols = make_rar_of(dir.path(), {{"Pack/big.bin", noise(9000)}}, dir / "H.rar",
                                {.volume_bytes = 3000, .header_password = "OTHER12345"});
  // The same cut gives Incomplete when the headers are readable. Here they are encrypted with
  // another password, so the volumes cannot be walked to their end markers, and the listing
  // succeeds with the encrypted flag set.
  test::truncate_file(vols.back(), fs::file_size(vols.back()) - 10);
  const RarListing l = listed(vols[0]);
  EXPECT_TRUE(l.encrypted);
  EXPECT_EQ(l.volumes.front(), vols[0]);
}

}  // namespace
}  // namespace vnk::import
