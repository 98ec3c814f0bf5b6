/*
 * Checks decode_zstd_all against frames made at run time by test::zstd_frame, and SaveError
 * against its exact message texts. The tests compress repeatable content, damage, cut or relabel
 * the frame where a failure is wanted, and compare either the decoded bytes or the error text.
 * Some cases run twice, with and without a declared content size, since the output limit has to
 * hold for both kinds of header. The last test runs the external zstd program on the same frames
 * as an independent judge.
 */
#include "container/zstd.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <xxhash.h>

#include "support/save_writer.hpp"
#include "test_util.hpp"
#include "vnk/save/embedded.hpp"
#include "vnk/core/files.hpp"

namespace vnk::save {
namespace {

using testing::bytes_of;

// Repeatable text without a random source: each character is 'a' plus a value below 23, so it lies
// in 'a' to 'w'. For i = 7 the sum is 49 + 1 = 50, and 50 % 23 = 4 gives 'e'.
std::string sample(std::size_t n) {
  std::string s;
  s.reserve(n);
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + (i * i + i / 7) % 23));
  return s;
}

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

constexpr std::size_t kMiB = 1024 * 1024;

TEST(SaveError, TextsOfEveryVariant) {
  const std::pair<SaveError, std::string> cases[] = {
      {SaveError::io("No such file or directory (os error 2)"), "lỗi đọc file: No such file or directory (os error 2)"},
      {SaveError::json("bad"), "lỗi JSON: bad"},
      {SaveError::zstd("Unknown frame descriptor"), "lỗi giải nén zstd: Unknown frame descriptor"},
      {SaveError::format("nValid > nRec"), "định dạng file không hợp lệ: nValid > nRec"},
      {SaveError::truncated("save header"), "dữ liệu bị cắt cụt (save header)"},
      {SaveError::crc("t3db index CRC", 0x1A, 0xDEADBEEF), "sai CRC (t3db index CRC): mong đợi 0x0000001a, thực tế 0xdeadbeef"},
      {SaveError::huffman("x"), "lỗi giải mã Huffman: x"},
      {SaveError::unknown_field_type(9, "players", "playerid"), "kiểu trường không xác định 9 ở players.playerid"},
      {SaveError::table_not_found("teams"), "không tìm thấy bảng: teams"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

TEST(Zstd, DecodesWithAndWithoutDeclaredSize) {
  // The odd 123 bytes keep the length off a whole number of MiB, so the end of the output does not
  // fall on a round buffer size.
  const std::string content = sample(3 * kMiB + 123);
  for (bool declared : {true, false}) {
    const std::string frame = test::zstd_frame(content, false, 3, declared);
    auto out = decode_zstd_all(bytes_of(frame), 16);
    ASSERT_TRUE(out.has_value()) << out.error().message();
    EXPECT_EQ(text_of(*out), content) << "declared " << declared;
  }
  // Bytes after the frame, even another frame, do not change the result.
  const std::string two = test::zstd_frame("first") + test::zstd_frame("second") + "junk";
  EXPECT_EQ(text_of(decode_zstd_all(bytes_of(two), 0).value()), "first");
  // A frame with empty content decodes to an empty result, whereas input of zero bytes is an error
  // (see DecoderErrorsAreZstdErrors).
  EXPECT_EQ(text_of(decode_zstd_all(bytes_of(test::zstd_frame("")), 0).value()), "");
}

TEST(Zstd, ChecksumIsVerified) {
  const std::string content = sample(5000);
  std::string frame = test::zstd_frame(content, true);
  ASSERT_TRUE(decode_zstd_all(bytes_of(frame), 0).has_value());
  // A zstd frame checksum is the low 32 bits of XXH64 with seed 0 over the decompressed content,
  // stored little endian in the last four bytes of the frame.
  const std::uint32_t computed = static_cast<std::uint32_t>(XXH64(content.data(), content.size(), 0));
  // The XOR flips one bit in each of the four bytes, so the stored value differs from the computed
  // one whatever the content is.
  const std::uint32_t stored = computed ^ 0x01020304u;
  for (int i = 0; i < 4; ++i) frame[frame.size() - 4 + i] = static_cast<char>((stored >> (8 * i)) & 0xFF);
  auto out = decode_zstd_all(bytes_of(frame), 0);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(),
            fmt::format("lỗi giải nén zstd: sai checksum zstd: mong đợi {:#010x}, thực tế {:#010x}", stored, computed));
}

TEST(Zstd, DecoderErrorsAreZstdErrors) {
  const std::string frame = test::zstd_frame(sample(100000));
  // Three ways to fail: no magic number, a valid start cut off halfway, and no input at all.
  for (const std::string& bad : {std::string("not zstd at all"), frame.substr(0, frame.size() / 2), std::string()}) {
    auto out = decode_zstd_all(bytes_of(bad), 0);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind, SaveErrorKind::Zstd);
    EXPECT_FALSE(out.error().text.empty());
  }
}

TEST(Zstd, OutputCeiling) {
  const std::string content = sample(5000);
  for (bool declared : {true, false}) {
    const std::string frame = test::zstd_frame(content, false, 3, declared);
    // The limit is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4999.
    EXPECT_TRUE(decode_zstd_all(bytes_of(frame), 64, 5000).has_value());
    auto over = decode_zstd_all(bytes_of(frame), 64, 4999);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().message(), "lỗi giải nén zstd: dữ liệu giải nén vượt quá giới hạn 4999 byte");
  }
  EXPECT_EQ(kZstdOutputCeiling, 268435456u);
}

// A frame whose header declares 1 GiB is refused before its blocks are read: these are junk,
// and decoding them would fail otherwise.
TEST(Zstd, DeclaredSizeAboveTheCeilingIsRefusedBeforeDecoding) {
  std::string frame("\x28\xB5\x2F\xFD\xE0", 5);  // magic; one segment, 8-byte content size
  // The size is little endian, so 1 << 30 becomes 00 00 00 40 00 00 00 00. A single-segment frame
  // has no window descriptor, so these bytes follow the header byte directly.
  for (int i = 0; i < 8; ++i) frame.push_back(static_cast<char>((std::uint64_t{1} << 30) >> (8 * i)));
  frame += std::string(64, '\x5A');
  auto out = decode_zstd_all(bytes_of(frame), 64);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), fmt::format("lỗi giải nén zstd: dữ liệu giải nén vượt quá giới hạn {} byte",
                                               kZstdOutputCeiling));
}

// A frame of unknown size that expands past the ceiling stops there.
TEST(Zstd, UndeclaredBombStopsAtTheCeiling) {
  const std::size_t ceiling = 8 * kMiB;
  // 40 MiB of zeros shrink to a small frame, and its header gives no size, so the decoder can
  // notice the excess only while it produces output.
  const std::string frame = test::zstd_frame(std::string(5 * ceiling, '\0'), false, 3, false);
  auto out = decode_zstd_all(bytes_of(frame), 64, ceiling);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), fmt::format("lỗi giải nén zstd: dữ liệu giải nén vượt quá giới hạn {} byte", ceiling));
  // Content of exactly the limit must still pass, which shows that the stop above is not one step
  // too early.
  const std::string exact = test::zstd_frame(std::string(ceiling, '\0'), false, 3, false);
  EXPECT_EQ(decode_zstd_all(bytes_of(exact), 64, ceiling).value().size(), ceiling);
}

// The frames the writer makes and the embedded names frames are standard: the zstd program
// decodes them to the same bytes.
TEST(Zstd, ZstdProgramAgrees) {
#ifdef _WIN32
  GTEST_SKIP() << "the zstd program is this machine's, not the Windows build's";
#endif
  testing::ScratchDir dir;
  const std::string content = sample(200000);
  const std::pair<std::string, std::string> frames[] = {
      {"writer_plain", test::zstd_frame(content)},
      {"writer_checksum", test::zstd_frame(content, true, 19, false)},
      {"names", std::string(embedded_file("data/names.json.zst"))},
      {"names_fc26", std::string(embedded_file("data/fc26/names.json.zst"))},
  };
  for (const auto& [name, frame] : frames) {
    const auto in = dir.write(name + ".zst", frame);
    const auto out = dir.path() / vnk::core::path_from_utf8(name + ".out");
    const std::string cmd = fmt::format("zstd -q -d -c '{}' > '{}'", in.string(), out.string());
    // A missing zstd program also gives a nonzero status, so the test fails instead of passing
    // without a comparison.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const auto ours = decode_zstd_all(bytes_of(frame), 0);
    ASSERT_TRUE(ours.has_value()) << name;
    EXPECT_EQ(core::read_file(out).value(), text_of(*ours)) << name;
  }
}

}  // namespace
}  // namespace vnk::save
