/*
 * Checks parse_block_header and decode_blocks on streams built by the writer helpers, some with
 * bytes altered by hand. Outcomes are turned into text, so one table can hold successes and exact
 * error messages alike. A block is an 8-byte header followed by its payload, and the tests vary
 * the sizes in the header apart from the data they describe. Up to the Oodle test the decompress
 * function is null, which shows that the other codings do not need it.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "blocks.hpp"
#include "oodle_library.hpp"
#include "printers.hpp"
#include "support/frostbite_writer.hpp"

using namespace vnk::assets;
namespace t = vnk::test;
using t::BlockCoding;

namespace {

// The "ok:" prefix keeps a decoded text from being mistaken for an error message, and makes an
// empty success visible.
std::string text_of(const AssetResult<std::string>& r) { return r ? "ok:" + *r : asset_error_text(r.error()); }

// A zlib block that declares `declared` bytes but holds `plain`.
std::string lying_block(std::string_view plain, std::uint32_t declared, BlockCoding coding) {
  // The block is encoded honestly first; then its header is rebuilt with the same coding byte
  // (b[4]) and true payload length (all but the 8 header bytes), so that the declared size is the
  // one thing that disagrees.
  std::string b = t::encode_block(plain, coding);
  return t::block_header(declared, b[4], static_cast<std::uint32_t>(b.size() - 8)) + b.substr(8);
}

}  // namespace

TEST(Blocks, HeaderChecks) {
  // The size limits are tested on both sides: 0x40000 (262144) passes, 0x40001 and 0 do not. The
  // inputs of 3, 5 and 7 bytes end inside different header fields, and each error names the field
  // that is missing. The last case starts beyond the buffer, at offset 9 of 8 bytes.
  struct Case {
    std::string bytes;
    std::uint64_t offset;
    std::string want;  // error text, or "" for a valid header
  } cases[] = {
      {t::block_header(5, 0, 5, 0), 0, ""},  // a stored block ignores byte 5
      {t::block_header(5, 2, 5, 0), 0, "cờ khối nén không hợp lệ: ct=0x0200 tại offset 0"},
      {t::block_header(0x40000, 2, 9), 0, ""},
      {t::block_header(0x40001, 0, 9), 0, "kích thước giải nén khối không hợp lệ: 262145 tại offset 0"},
      {t::block_header(0, 15, 9), 0, "kích thước giải nén khối không hợp lệ: 0 tại offset 0"},
      {"xx" + t::block_header(5, 0x91, 3, 6), 2, "cờ khối nén không hợp lệ: ct=0x9160 tại offset 2"},
      {std::string(3, '\0'), 0, "thiếu header khối Frostbite tại offset 0"},
      {std::string(5, '\0'), 0, "thiếu trường compression type tại offset 0"},
      {std::string(7, '\0'), 0, "thiếu trường comp_size tại offset 0"},
      {std::string(8, '\0'), 9, "thiếu header khối Frostbite tại offset 9"},
  };
  for (const auto& c : cases) {
    auto h = parse_block_header(c.bytes, c.offset);
    EXPECT_EQ(h ? "" : h.error().text, c.want) << c.want;
  }
  // 0x2ABCD does not fit in 16 bits, so this also proves that the upper bits of the compressed
  // size are read.
  auto h = parse_block_header(t::block_header(300, 0x0F, 0x2ABCD), 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, (BlockHeader{300, 0x2ABCD, 15}));
  // A stored block takes its payload length from the decoded size, 300, and ignores the different
  // compressed size in the header.
  EXPECT_EQ(parse_block_header(t::block_header(300, 0, 0x2ABCD, 0), 0)->compressed_size, 300u);
}

TEST(Blocks, DecodeStreams) {
  const std::string ten = "0123456789";
  // 8 header bytes and 10 of payload make 18, which is why the trailing-byte cases report offset
  // 18 and the stream cut to 17 bytes reports 18 > 17.
  const std::string stored = t::encode_block(ten, BlockCoding::Stored);
  const std::string big(0x40000, 'z');
  // `expected` decides when decoding stops. With 10 given, the loop is done after the first block
  // and the trailing "abc" is never looked at; without it, blocks are parsed to the end of the
  // buffer and the same "abc" is an error. The refused length 268435457 is 2^28 + 1. In the size
  // mismatches, a decoder that yields too much is reported at one byte over the declared size:
  // zstd data of ten bytes declared as 4 gives 5, not 10.
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<std::uint64_t> expected;
    std::string want;
  } cases[] = {
      {"empty", "", std::nullopt, "ok:"},
      {"empty, expected 0", "", 0, "ok:"},
      {"empty, expected 5", "", 5, block_error("sai độ dài sau giải nén: mong đợi 5, thực tế 0")},
      {"stored with byte 5 zero", t::block_header(10, 0, 10, 0) + ten, std::nullopt, "ok:" + ten},
      {"largest block", t::encode_block(big, BlockCoding::Zstd), std::nullopt, "ok:" + big},
      {"rubbish never parsed", stored + "abc", 10, "ok:" + ten},
      {"rubbish parsed", stored + "abc", std::nullopt, block_error("thiếu header khối Frostbite tại offset 18")},
      {"two trailing bytes", stored + "ab", std::nullopt, block_error("thiếu header khối Frostbite tại offset 18")},
      {"five trailing bytes", stored + "abcde", std::nullopt, block_error("thiếu trường compression type tại offset 18")},
      {"seven trailing bytes", stored + "abcdefg", std::nullopt, block_error("thiếu trường comp_size tại offset 18")},
      {"payload past the end", stored.substr(0, 17), std::nullopt, block_error("khối nén vượt cuối buffer: 18 > 17")},
      {"stream too short", stored, 11, block_error("sai độ dài sau giải nén: mong đợi 11, thực tế 10")},
      {"expected over the limit", stored, 268435457, block_error("kích thước mong đợi vượt giới hạn an toàn: 268435457")},
      {"type 1", t::block_header(3, 1, 3) + "abc", std::nullopt, block_error("kiểu nén khối Frostbite chưa hỗ trợ: 0x01")},
      {"type 16", t::block_header(3, 16, 3) + "abc", std::nullopt, block_error("kiểu nén khối Frostbite chưa hỗ trợ: 0x10")},
      {"type 32", t::block_header(3, 32, 3) + "abc", std::nullopt, block_error("kiểu nén khối Frostbite chưa hỗ trợ: 0x20")},
      {"bit 7 of byte 4", lying_block(ten, 10, BlockCoding::Zlib).replace(4, 1, "\x82"), std::nullopt, "ok:" + ten},
      {"zlib and zstd", t::encode_block(ten, BlockCoding::Zlib) + t::encode_block("zz", BlockCoding::Zstd), std::nullopt,
       "ok:" + ten + "zz"},
      {"zlib yields more", lying_block(ten, 9, BlockCoding::Zlib), std::nullopt,
       block_error("zlib sai kích thước: mong đợi 9, được 10")},
      {"zlib yields less", lying_block(ten, 11, BlockCoding::Zlib), std::nullopt,
       block_error("zlib sai kích thước: mong đợi 11, được 10")},
      {"zstd yields more", lying_block(ten, 4, BlockCoding::Zstd), std::nullopt,
       block_error("zstd sai kích thước: mong đợi 4, được 5")},
      {"zstd yields less", lying_block(ten, 12, BlockCoding::Zstd), std::nullopt,
       block_error("zstd sai kích thước: mong đợi 12, được 10")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(decode_blocks(nullptr, c.bytes, c.expected)), c.want) << c.name;
  }
}

TEST(Blocks, DecoderFailuresAndExtraBytes) {
  const std::string ten = "0123456789";
  std::string z = t::encode_block(ten, BlockCoding::Zlib);
  // The compressed size counts the four junk bytes as payload, so the decoder has to stop at the
  // end of its own stream and ignore the rest.
  std::string padded = t::block_header(10, 2, static_cast<std::uint32_t>(z.size() - 8 + 4)) + z.substr(8) + "JUNK";
  EXPECT_EQ(text_of(decode_blocks(nullptr, padded)), "ok:" + ten);
  std::string s = t::encode_block(ten, BlockCoding::Zstd);
  padded = t::block_header(10, 15, static_cast<std::uint32_t>(s.size() - 8 + 4)) + s.substr(8) + "JUNK";
  EXPECT_EQ(text_of(decode_blocks(nullptr, padded)), "ok:" + ten);

  // Five bytes are dropped and the header agrees with the shorter payload, so the failure comes
  // from zlib and not from the buffer check. A zlib stream ends in a 4-byte checksum, so the cut
  // reaches into the compressed data too.
  std::string cut = t::block_header(10, 2, static_cast<std::uint32_t>(z.size() - 8 - 5)) + z.substr(8, z.size() - 13);
  EXPECT_TRUE(text_of(decode_blocks(nullptr, cut)).starts_with(block_error("zlib"))) << text_of(decode_blocks(nullptr, cut));
  // 78 9C is a valid zlib header, but the low bits of the FF after it select a reserved deflate
  // block type.
  std::string bad = t::block_header(10, 2, 4) + "\x78\x9c\xff\xff";
  EXPECT_TRUE(text_of(decode_blocks(nullptr, bad)).starts_with(block_error("zlib lỗi: ")));
  // "nope" lacks the zstd magic, so this fails at the init stage; the cut stream below keeps its
  // magic and fails later, while decoding.
  bad = t::block_header(10, 15, 4) + "nope";
  EXPECT_TRUE(text_of(decode_blocks(nullptr, bad)).starts_with(block_error("zstd init lỗi: ")));
  cut = t::block_header(10, 15, static_cast<std::uint32_t>(s.size() - 8 - 3)) + s.substr(8, s.size() - 11);
  EXPECT_TRUE(text_of(decode_blocks(nullptr, cut)).starts_with(block_error("zstd decode lỗi: ")));
}

TEST(Blocks, OodleBlocksThroughTheGameLibrary) {
  OodleDecompressFn oodle = vnk::assets::testing::test_oodle();
  // A null function would turn the cases below into "unsupported" errors, so the test stops here
  // if the library is absent.
  ASSERT_NE(oodle, nullptr);
  const std::string plain = "khuôn mặt cầu thủ";
  // The stored block after the Oodle one shows that decoding goes on at the right offset.
  auto ok = decode_blocks(oodle, t::encode_block(plain, BlockCoding::Oodle) + t::encode_block("!", BlockCoding::Stored));
  EXPECT_EQ(text_of(ok), "ok:" + plain + "!");
  // The text has accented letters, so this is a count of UTF-8 bytes, not of characters.
  const auto n = plain.size();
  // A decoder that returns one byte less than declared is refused, and the error carries both
  // numbers; a reply of -1 goes through the same kind of error.
  auto shorter = decode_blocks(oodle, t::encode_block(plain, BlockCoding::Oodle, t::OodleReply::Short));
  ASSERT_FALSE(shorter);
  EXPECT_EQ(shorter.error(), AssetError::oodle_decode(n, static_cast<std::int64_t>(n) - 1));
  auto failed = decode_blocks(oodle, t::encode_block(plain, BlockCoding::Oodle, t::OodleReply::Fail));
  ASSERT_FALSE(failed);
  EXPECT_EQ(asset_error_text(failed.error()), fmt::format("giải nén Oodle thất bại (mong đợi {} byte, trả về -1)", n));
  // Without a decompress function an Oodle block has an error of its own, distinct from a failed
  // decode.
  auto none = decode_blocks(nullptr, t::encode_block(plain, BlockCoding::Oodle));
  EXPECT_EQ(none.error(), AssetError::oodle_unsupported());
}
