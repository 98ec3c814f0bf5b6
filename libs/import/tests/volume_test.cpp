// Volume names, the volume-file checks and the RAR 5.0 integer reader.
#include <gtest/gtest.h>

#include <fstream>

#include "rar.hpp"
#include "support/rar_fixtures.hpp"
#include "test_names.hpp"
#include "support/os_texts.hpp"

namespace vnk::import {
namespace {

using test::ScratchDir;

// The content is irrelevant: find_first_volume goes by names and by whether a regular file is
// there.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(FindFirstVolume, PartNames) {
  ScratchDir dir;
  touch(dir / "Pack Demo FC26.part1.rar");
  touch(dir / "Pack Demo FC26.part3.rar");
  EXPECT_EQ(*find_first_volume(dir / "Pack Demo FC26.part3.rar"), dir / "Pack Demo FC26.part1.rar");

  // The padded name first, then 1, 01, 001, 0001.
  touch(dir / "Pack.part1.rar");
  // The padding of the chosen name is tried first: part03 asks for part01, and only because that
  // is absent is part1 accepted. Once part01 exists, it wins below.
  EXPECT_EQ(*find_first_volume(dir / "Pack.part03.rar"), dir / "Pack.part1.rar");
  touch(dir / "Pack.part01.rar");
  EXPECT_EQ(*find_first_volume(dir / "Pack.part03.rar"), dir / "Pack.part01.rar");
  touch(dir / "Q.part0001.rar");
  // The chosen name is matched in either case, but the candidates are built with a lower-case
  // .part and .rar, as the result shows.
  EXPECT_EQ(*find_first_volume(dir / "Q.PART7.RAR"), dir / "Q.part0001.rar");

  // A folder with the wanted name does not count.
  fs::create_directory(dir / "R.part01.rar");
  auto missing = find_first_volume(dir / "R.part03.rar");
  ASSERT_FALSE(missing);
  // When no candidate exists, the error names the one with the padding of the chosen file.
  EXPECT_EQ(missing.error().message(), "Thiếu phần R.part01.rar, hãy để mọi phần cùng một thư mục.");

  // Numbers 0 and 1, numbers beyond 64 bits and plain names stand for themselves.
  for (const char* self : {"Pack.part1.rar", "Pack.part0.rar", "Pack.rar", "Pack.part99999999999999999999999.rar",
                           "Pack.r7", "Pack.zip", "Pack"})
    EXPECT_EQ(*find_first_volume(dir / self), dir / self) << self;
  // A name that is not valid text cannot be split, so the path comes back unchanged. Neither file
  // exists, and that is no error here.
  EXPECT_EQ(*find_first_volume(invalid_path("/d/P", ".part2.rar")), invalid_path("/d/P", ".part2.rar"));
}

// Old numbering needs at least two digits after the r. Its first volume has no number and ends in
// .rar, and unlike a name that stands for itself, it must exist.
TEST(FindFirstVolume, OldStyleNames) {
  ScratchDir dir;
  auto missing = find_first_volume(dir / "Pack.r07");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Thiếu phần Pack.rar, hãy để mọi phần cùng một thư mục.");
  touch(dir / "Pack.rar");
  EXPECT_EQ(*find_first_volume(dir / "Pack.r07"), dir / "Pack.rar");
  EXPECT_EQ(*find_first_volume(dir / "Pack.R123"), dir / "Pack.rar");
}

TEST(ReadVint, LimitsAndPosition) {
  const std::vector<std::uint8_t> b = {0x05, 0x81, 0x01, 0xFF};
  std::size_t pos = 0;
  EXPECT_EQ(read_vint(b, pos), 5u);
  EXPECT_EQ(pos, 1u);
  // 0x81 gives 1 and announces another byte; 0x01 adds 1 shifted by 7, which is 128, so the sum is
  // 129 and two bytes are consumed.
  EXPECT_EQ(read_vint(b, pos), 129u);
  EXPECT_EQ(pos, 3u);
  // The 0xFF at the end announces a byte that does not exist, so there is no value instead of a
  // partial one.
  EXPECT_FALSE(read_vint(b, pos));  // runs out of bytes

  std::vector<std::uint8_t> ten(9, 0xFF);
  ten.push_back(0x01);
  pos = 0;
  // Nine bytes of seven bits fill 63 bits, and the tenth supplies the last one. That is the
  // largest value that fits in 64 bits.
  EXPECT_EQ(read_vint(ten, pos), ~0ull);
  ten.back() = 0x02;  // a tenth byte above 1 overflows
  pos = 0;
  EXPECT_FALSE(read_vint(ten, pos));
}

// RAR 5.0 volume bytes: signature, then headers; CRCs are left zero (the check ignores them).
struct Rar5Bytes {
  // The length is given because the signature ends in a NUL that a plain literal would lose.
  std::string bytes = std::string("Rar!\x1A\x07\x01\x00", 8);

  // Inverse of read_vint: groups of seven bits, lowest first, with the high bit set while more
  // follow. The loop runs at least once, so that zero still yields one byte.
  static std::string vint(std::uint64_t v) {
    std::string out;
    do {
      std::uint8_t b = v & 0x7F;
      v >>= 7;
      out.push_back(static_cast<char>(v ? b | 0x80 : b));
    } while (v);
    return out;
  }
  // type, flags (0x1 extra area, 0x2 data area), the rest of the header body, then data.
  Rar5Bytes& header(std::uint64_t type, std::uint64_t flags, std::string rest = {}, std::string data = {},
                    std::optional<std::uint64_t> extra = {}) {
    // The order is fixed by the format: type, flags, then the optional extra and data sizes, then
    // the rest. The extra size is only declared and no bytes are added for it, which lets a test
    // claim an impossible one.
    std::string body = vint(type) + vint(flags);
    if (flags & 1) body += vint(extra.value_or(0));
    if (flags & 2) body += vint(data.size());
    body += rest;
    // The size covers the body alone, without the four CRC bytes, the size field itself or the
    // data behind the header.
    bytes += std::string(4, '\0') + vint(body.size()) + body + data;
    return *this;
  }
  // The end marker is type 5, and bit 0 of its own flags says that another volume follows.
  Rar5Bytes& end(bool more_volumes) { return header(5, 0, vint(more_volumes ? 1 : 0)); }
  Rar5Bytes& raw(std::string b) {
    bytes += b;
    return *this;
  }
  fs::path write(const fs::path& p) const {
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

TEST(CheckVolume, WalksToTheEndMarker) {
  ScratchDir dir;
  // auto makes a copy here, which is needed because header() returns a reference into a temporary.
  // The two volumes below again start from copies, so each gets just one end marker.
  auto whole = Rar5Bytes().header(1, 0, "\x00").header(2, 2, "file", "0123456789");
  const fs::path last = Rar5Bytes(whole).end(false).write(dir / "last.rar");
  const fs::path middle = Rar5Bytes(whole).end(true).write(dir / "middle.rar");

  // The second argument says whether this volume should be the last. True in the result means that
  // the walk reached an end marker that agrees; a marker that contradicts the position makes the
  // set incomplete.
  EXPECT_EQ(check_volume(last, true), true);
  EXPECT_EQ(check_volume(middle, false), true);
  EXPECT_EQ(check_volume(last, false).error().kind, ImportErrorKind::Incomplete);
  EXPECT_EQ(check_volume(middle, true).error().kind, ImportErrorKind::Incomplete);

  const std::vector<fs::path> set = {middle, middle, last};
  EXPECT_TRUE(check_volume_set(set));
  const std::vector<fs::path> cut = {middle, middle};
  // Both markers announce a further volume, so a set that stops here lacks its last one.
  EXPECT_EQ(check_volume_set(cut).error().kind, ImportErrorKind::Incomplete);
  EXPECT_TRUE(check_volume_set({}));
}

TEST(CheckVolume, UnwalkableVolumesPass) {
  ScratchDir dir;
  test::write_rar4_signature_file(dir / "old.rar", 7);
  // False is not an error: the volume cannot be walked, so nothing is known about its completeness
  // and the caller goes on.
  EXPECT_EQ(check_volume(dir / "old.rar", true), false);
  // Header type 4 announces encrypted headers, and the walk stops there because what follows
  // cannot be read.
  const fs::path encrypted = Rar5Bytes().header(4, 0, std::string(20, '\x01')).write(dir / "enc.rar");
  EXPECT_EQ(check_volume(encrypted, true), false);
  // A set is checked only as far as its volumes can be walked.
  std::ofstream(dir / "junk.rar") << "junk junk";
  const std::vector<fs::path> set = {dir / "old.rar", dir / "junk.rar"};
  // The junk file alone would be incomplete. The old volume before it ends the check of the set,
  // so the junk is not reached.
  EXPECT_TRUE(check_volume_set(set));
}

TEST(CheckVolume, BrokenVolumesAreIncomplete) {
  ScratchDir dir;
  const std::string sig = Rar5Bytes().bytes;
  // Some cuts are exact. The header with data takes 17 bytes including the signature, so keeping
  // 20 leaves 3 of the 10 data bytes. The end marker makes 16 bytes and 15 are kept, one short of
  // its body. In the extra area case the body has 5 bytes and claims an extra area of 5, which
  // leaves no room for its own fields.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"shorter than a signature", "Rar!\x1A\x07"},
      {"other signature", "PK\x03\x04 not a rar file"},
      {"seven signature bytes only", std::string("Rar!\x1A\x07\x01", 7)},
      {"no end header", Rar5Bytes().header(1, 0, "\x00").bytes},
      {"data beyond the file", Rar5Bytes().header(2, 2, "f", "0123456789").bytes.substr(0, sig.size() + 12)},
      {"header size zero", sig + std::string(4, '\0') + std::string("\x00\x05\x00", 3)},
      {"header size above 2 MiB", sig + std::string(4, '\0') + std::string("\x81\x80\x81", 3) + std::string(8, '\0')},
      {"size field longer than three bytes", sig + std::string(4, '\0') + std::string("\x81\x80\x80\x01", 4)},
      {"extra area as large as the header", Rar5Bytes().header(2, 1, "xx", {}, 5).end(false).bytes},
      {"header body cut", Rar5Bytes().end(false).bytes.substr(0, sig.size() + 7)},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / "v.rar";
    // The same file is rewritten for each case and must be closed before the check reads it; the
    // temporary stream closes at the end of this statement.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << c.bytes;
    auto r = check_volume(p, true);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, ImportErrorKind::Incomplete) << c.what;
  }
}

TEST(CheckVolume, UnreadableFileIsIo) {
  auto r = check_volume("/nonexistent-dir/v.rar", true);
  ASSERT_FALSE(r);
  // A file that cannot be opened is reported with the system's own reason, not as an unfinished
  // download.
  EXPECT_EQ(r.error().message(),
            "Không mở được file RAR \"/nonexistent-dir/v.rar\": " + vnk::test::missing_folder_text());
}

}  // namespace
}  // namespace vnk::import
