/*
 * Checks the SHA-256 verification of mod files whose names carry the first eight hex digits of
 * their digest in square brackets. The free tests cover the helpers that read the tag from a name,
 * gather the parts of a mod and digest them. The fixture tests write a pack and a library folder
 * to disk, run verify_mod_hashes over the two, and compare the outcome text, the files and the
 * marker da_kiem_ma_bam.txt. verify() opens the pack again on each call, so a test can change the
 * folders between two calls.
 */
#include <gtest/gtest.h>

#include "fake_machine.hpp"
#include "mod_library.hpp"
#include "mods_hash.hpp"
#include "support/game_tree.hpp"
#include "support/mods_fixtures.hpp"
#include "support/os_texts.hpp"
#include "vnk/core/files.hpp"

using namespace vnk::launch;
using vnk::platform::FakeMachine;
using vnk::test::PackTree;
using vnk::test::file_text;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;
using vnk::test::write_pack_tree;

namespace {

// Hashes the text as a mod of one part, in a scratch folder of its own that cannot clash with the
// fixture's files. For "abc" it gives "ba7816bf".
std::string tag_of(std::string_view content) {
  ScratchDir tmp;
  write_bytes(tmp / "f", content);
  return mod_hash_tag({tmp / "f"}).value();
}

TEST(ModTags, NamesThatCarryATag) {
  struct Case {
    std::string_view name;
    std::optional<std::string> tag;
  };
  // The first three names show that letter case is ignored, that the tag comes back in lower case,
  // and that neither a blank nor a stem is needed before the bracket. The others each miss one
  // condition: g is no hex digit, the brackets are round, a part number follows the extension,
  // there are seven digits, or there is no tag.
  const Case cases[] = {
      {"Stadium [0A1B2C3D].FIFAMOD", "0a1b2c3d"},
      {"Stadium[0a1b2c3d].fifamod", "0a1b2c3d"},
      {"[deadbeef].fifamod", "deadbeef"},
      {"Stadium [0a1b2c3g].fifamod", std::nullopt},
      {"Stadium (0a1b2c3d).fifamod", std::nullopt},
      {"Stadium [0a1b2c3d].fifamod.1", std::nullopt},
      {"Stadium [0a1b2c3].fifamod", std::nullopt},
      {"x.fifamod", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tag_from_mod_name(c.name), c.tag) << c.name;
}

TEST(ModTags, PartsAndTheirDigest) {
  ScratchDir tmp;
  EXPECT_EQ(tag_of("abc"), "ba7816bf");  // SHA-256("abc") begins ba7816bf
  // The file, .1 and .2; the chain ends at the missing .3.
  write_bytes(tmp / "m [00000000].fifamod", "a");
  write_bytes(tmp / "m [00000000].fifamod.1", "b");
  write_bytes(tmp / "m [00000000].fifamod.2", "c");
  // This part lies behind the gap. If it were taken, the list would have 4 parts and the total
  // would be 6 bytes instead of 3.
  write_bytes(tmp / "m [00000000].fifamod.4", "zzz");
  auto parts = mod_parts(tmp.path(), "m [00000000].fifamod");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->size(), 3u);
  // The one-byte parts a, b and c are digested as one stream, "abc", so the tag equals the one
  // above. The 00000000 in the name has no influence on it.
  EXPECT_EQ(mod_hash_tag(*parts), "ba7816bf");
  EXPECT_EQ(total_size(*parts), 3u);
  EXPECT_EQ(mod_parts(tmp.path(), "none.fifamod"), std::nullopt);

  // Content across several read blocks hashes the same whole or in parts.
  const std::string big = vnk::test::noise(kHashBlockBytes * 2 + 77, 5);
  write_bytes(tmp / "whole", big);
  // The cuts lie off the block borders: p0 has 1 byte, p1 has one block and 3 bytes, and p2 starts
  // at offset block + 4 and holds the remaining block + 73 bytes.
  write_bytes(tmp / "p0", big.substr(0, 1));
  write_bytes(tmp / "p1", big.substr(1, kHashBlockBytes + 3));
  write_bytes(tmp / "p2", big.substr(kHashBlockBytes + 4));
  EXPECT_EQ(mod_hash_tag({tmp / "whole"}), mod_hash_tag({tmp / "p0", tmp / "p1", tmp / "p2"}));
  // Leaving out the single byte of p0 has to change the digest, which proves that the first part
  // is counted.
  EXPECT_NE(mod_hash_tag({tmp / "whole"}), mod_hash_tag({tmp / "p1", tmp / "p2"}));
  EXPECT_EQ(mod_hash_tag({tmp / "missing"}).error(), vnk::test::missing_file_text());

  write_bytes(tmp / "list" / "b [ba7816bf].fifamod", "abc");
  write_bytes(tmp / "list" / "a [BA7816BF].FifaMod", "abc");
  write_bytes(tmp / "list" / "plain.fifamod", "abc");
  fs::create_directories(tmp / "list" / "d [ba7816bf].fifamod");
  // Two of the four entries drop out: plain.fifamod has no tag, and the entry starting with d is a
  // folder in spite of its valid name. The mod starting with a was written second but is listed
  // first, with its name unchanged and its tag in lower case.
  auto tagged = list_tagged_mods(tmp / "list");
  ASSERT_EQ(tagged.size(), 2u);
  EXPECT_EQ(tagged[0], (TaggedMod{"a [BA7816BF].FifaMod", "ba7816bf", tmp / "list" / "a [BA7816BF].FifaMod"}));
  EXPECT_EQ(tagged[1].name, "b [ba7816bf].fifamod");
}

// A pack P1 whose library was opened before (later opens), with a separate library folder.
class VerifyHashes : public ::testing::Test {
 protected:
  VerifyHashes() {
    PackTree tree;
    tree.ma_goi = "P1";
    mm_ = write_pack_tree(tmp_ / "pack", tree) / "mm";
    own_ = mm_ / "mod_cua_bo" / "P1";
    fs::create_directories(own_);
    // The pack code and the v2 must both match for the sync to treat the run as a later open,
    // which repairs the library without clearing foreign mods from it.
    write_bytes(mm_ / "da_mo_lan_dau.txt", "P1 v2\r\n");
    library_ = tmp_ / "lib" / "FIFA Mod Manager" / "Mods" / "FC27";
    fs::create_directories(library_);
  }
  // A mod named after the digest of `good`, holding `pack` in the pack and `store` (when
  // given) as a separate copy in the library.
  std::string mod(std::string stem, std::string_view good, std::string_view pack,
                  std::optional<std::string_view> store) {
    // The tag comes from `good` whatever is written below, so a copy is broken exactly when its
    // bytes differ from `good`. With good "kits", pack "kits" and store "broken", only the library
    // copy is broken.
    std::string name = stem + " [" + tag_of(good) + "].fifamod";
    write_bytes(own_ / vnk::core::path_from_utf8(name), pack);
    if (store) write_bytes(library_ / vnk::core::path_from_utf8(name), *store);
    return name;
  }
  StepOutcome verify(bool dry_run = false) {
    // Warnings are dropped here so that a test which verifies twice sees those of the last run
    // only.
    warnings_.clear();
    auto pack = open_pack(tmp_ / "pack").value();
    return verify_mod_hashes(pack, library_, ModLibrary{library_, ModLibrarySource::FromConfig}, dry_run,
                             m_.machine(), warnings_);
  }

  ScratchDir tmp_;
  FakeMachine m_;
  fs::path mm_, own_, library_;
  std::vector<std::string> warnings_;
};

TEST_F(VerifyHashes, RepairsThePackCopyFromTheLibrary) {
  const std::string name = mod("Stadium", "good", "bad!", "good");
  // Ball is sound and has no separate library copy. It raises the count to 2 and is broken further
  // down, where a check that read it could not give the same text.
  const std::string other = mod("Ball", "ball", "ball", std::nullopt);
  StepOutcome r = verify();
  EXPECT_EQ(r.status, StepStatus::Done);
  EXPECT_EQ(r.detail, "Đã kiểm tra SHA-256 2 mod: đều hợp lệ. Đã khôi phục 1 mod hỏng trong bản Mod từ kho mod: " + name + ".");
  EXPECT_EQ(file_text(own_ / vnk::core::path_from_utf8(name)), "good");
  // This marker holds the bare pack code, unlike da_mo_lan_dau.txt, which adds v2.
  EXPECT_EQ(file_text(mm_ / "da_kiem_ma_bam.txt"), "P1\r\n");
  EXPECT_TRUE(warnings_.empty());

  // The marker stops the next check before any mod is read.
  write_bytes(own_ / vnk::core::path_from_utf8(other), "broken now");
  EXPECT_EQ(verify().detail, "Đã kiểm tra mã băm SHA-256 cho gói P1 trước đó.");
  StepOutcome dry = verify(true);
  EXPECT_EQ(dry.status, StepStatus::Skipped);
  EXPECT_EQ(dry.detail, "Đã kiểm tra mã băm SHA-256 cho gói P1 trước đó.");
}

TEST_F(VerifyHashes, DeletesABrokenLibraryCopyAndLoadsItAgain) {
  const std::string name = mod("Kits", "kits", "kits", "broken");
  StepOutcome r = verify();
  EXPECT_EQ(r.status, StepStatus::Done);
  EXPECT_EQ(r.detail, "Đã kiểm tra SHA-256 1 mod: đều hợp lệ. Đã xoá 1 bản hỏng trong kho để nạp lại: " + name + ".");
  // fs::equivalent is true only if the two paths lead to one file, so this proves a hard link to
  // the pack's copy and not merely equal bytes.
  EXPECT_TRUE(fs::equivalent(library_ / vnk::core::path_from_utf8(name), own_ / vnk::core::path_from_utf8(name)));  // loaded again in the same run
  EXPECT_EQ(file_text(mm_ / "da_kiem_ma_bam.txt"), "P1\r\n");
}

TEST_F(VerifyHashes, BothCopiesBroken) {
  // Neither copy matches the digest of "kits", so there is no source for a repair. Both have 4
  // bytes, and the sync compares sizes, so it would have kept the library copy; the link found
  // below shows that the check had deleted it first.
  const std::string name = mod("Kits", "kits", "bad1", "bad2");
  StepOutcome r = verify();
  EXPECT_EQ(r.status, StepStatus::Error);
  const std::string message =
      "Các file mod sau bị HỎNG (thường do tải chưa xong hoặc giải nén lỗi). Game sẽ không vào được:\n  - " + name +
      "\nCách sửa: mở file RAR bằng WinRAR, bấm Test; lỗi thì tải lại RAR. Sau đó giải nén lại các file trên vào \"" +
      own_.string() + "\" (chọn Overwrite), rồi mở lại.";
  EXPECT_EQ(r.detail, message);
  EXPECT_EQ(warnings_, std::vector<std::string>{message});
  EXPECT_TRUE(fs::equivalent(library_ / vnk::core::path_from_utf8(name), own_ / vnk::core::path_from_utf8(name)));  // the second sync loaded the pack's copy
  // Without the marker the next run is not stopped early and checks the mods again.
  EXPECT_FALSE(fs::exists(mm_ / "da_kiem_ma_bam.txt"));
}

TEST_F(VerifyHashes, HardLinkedBrokenCopyIsNotDeleted) {
  const std::string name = mod("Kits", "kits", "bad", std::nullopt);
  // The two names lead to the same broken file, so the library has no better bytes to offer and
  // the pack's content stays as it was.
  fs::create_hard_link(own_ / vnk::core::path_from_utf8(name), library_ / vnk::core::path_from_utf8(name));
  StepOutcome r = verify();
  EXPECT_EQ(r.status, StepStatus::Error);
  EXPECT_TRUE(fs::equivalent(library_ / vnk::core::path_from_utf8(name), own_ / vnk::core::path_from_utf8(name)));
  EXPECT_EQ(file_text(own_ / vnk::core::path_from_utf8(name)), "bad");
}

TEST_F(VerifyHashes, AReadErrorEndsTheCheckButDeletedCopiesAreLoadedAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "the failing read comes from /proc/self/mem, which Windows lacks";
#endif
  // The names a1 to a4 fix the order of the check: a1 is repaired, the library copy of a2 is
  // deleted, a3 fails and a4 is left alone. The sync still has to follow, or the library would
  // lack a2.
  const std::string repaired = mod("a1", "one", "bad", "one");
  const std::string cleaned = mod("a2", "two", "two", "bad");
  // Reading this file fails with an I/O error.
  const std::string failing = "a3 [" + tag_of("three") + "].fifamod";
  // On Linux this file can be opened, but a read at offset zero meets an unmapped address of the
  // process. The failure therefore comes from reading and not from opening.
  fs::create_symlink("/proc/self/mem", own_ / vnk::core::path_from_utf8(failing));
  mod("a4", "four", "bad", "four");
  StepOutcome r = verify();
  EXPECT_EQ(r.status, StepStatus::Warn);
  EXPECT_EQ(r.detail, "Không kiểm tra được mã băm mod (Lỗi đọc file khi kiểm tra mã băm \"" + failing +
                          "\": Input/output error (os error 5)). Mod vẫn mở bình thường.");
  EXPECT_EQ(warnings_.back(), r.detail);
  EXPECT_EQ(file_text(own_ / vnk::core::path_from_utf8(repaired)), "one");                              // done before the error
  EXPECT_EQ(file_text(own_ / vnk::core::path_from_utf8("a4 [" + tag_of("four") + "].fifamod")), "bad");  // never reached
  EXPECT_TRUE(fs::equivalent(library_ / vnk::core::path_from_utf8(cleaned), own_ / vnk::core::path_from_utf8(cleaned)));     // synchronised again
  EXPECT_FALSE(fs::exists(mm_ / "da_kiem_ma_bam.txt"));
}

TEST_F(VerifyHashes, SkipsAndDryRuns) {
  // The pack folder exists but is empty. A real run counts that as Done, a dry run as Skipped,
  // each with its own wording.
  StepOutcome none = verify();
  EXPECT_EQ(none.status, StepStatus::Done);
  EXPECT_EQ(none.detail, "Không có file mod gắn mã [8 hex].fifamod để kiểm tra.");
  StepOutcome none_dry = verify(true);
  EXPECT_EQ(none_dry.status, StepStatus::Skipped);
  EXPECT_EQ(none_dry.detail, "Không có mod gắn mã [8 hex].fifamod để kiểm tra.");

  // Sizes only: a sparse part of 1.25 GiB is never read.
  mod("a", "x", "x", "y");
  write_bytes(own_ / vnk::core::path_from_utf8("a [" + tag_of("x") + "].fifamod.1"), "");
  // The size is 1.25 * 1024^3 bytes. The two one-byte files "x" and "b" add 2 bytes, which vanish
  // when the total is rounded to 1.25 GB.
  fs::resize_file(own_ / vnk::core::path_from_utf8("a [" + tag_of("x") + "].fifamod.1"), 1342177280);
  mod("b", "b", "b", std::nullopt);
  // This library copy holds "y" under the tag of "x", so a real run would find it broken; the dry
  // run has to leave it as it is.
  const std::string before = file_text(library_ / vnk::core::path_from_utf8("a [" + tag_of("x") + "].fifamod"));
  StepOutcome dry = verify(true);
  EXPECT_EQ(dry.status, StepStatus::Done);
  EXPECT_EQ(dry.detail, "Dry-run: sẽ kiểm tra SHA-256 cho 2 mod (1.25 GB).");
  EXPECT_EQ(file_text(library_ / vnk::core::path_from_utf8("a [" + tag_of("x") + "].fifamod")), before);
  EXPECT_FALSE(fs::exists(mm_ / "da_kiem_ma_bam.txt"));

  fs::remove_all(own_);
  EXPECT_EQ(verify().detail, "Không có thư mục mod_cua_bo cho mã gói hiện tại.");
  EXPECT_EQ(verify(true).status, StepStatus::Skipped);

  fs::remove(mm_ / "ma_goi.txt");
  for (bool dry_run : {false, true}) {
    // The P1 folder is gone as well by now, yet the text names ma_goi.txt: the pack code is looked
    // at before the folder.
    StepOutcome r = verify(dry_run);
    EXPECT_EQ(r.status, StepStatus::Skipped);
    EXPECT_EQ(r.detail, "Không có ma_goi.txt, bỏ qua kiểm tra mã băm.");
  }
}

}  // namespace
