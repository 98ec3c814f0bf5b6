/*
 * Checks the readers of binary tocs, CasBundle records and BinarySb data against byte strings
 * built in memory. A toc goes through read_binary_toc_header first, and read_toc_chunks and
 * find_toc_bundle work on its result; read_toc_chunks adds to a ChunkMap that the caller owns and
 * can pass to several reads. Many cases cut or alter good data at known offsets and compare the
 * exact error, so they fix both the layout and the wording of the messages.
 */
#include <gtest/gtest.h>

#include "printers.hpp"
#include "support/frostbite_writer.hpp"
#include "toc.hpp"

using namespace vnk::assets;
namespace t = vnk::test;

namespace {

std::string fmt_error(const AssetError& e) { return asset_error_text(e); }

// A toc body of one 20-byte GUID entry with `word` and two 16-byte chunk records.
std::string one_entry_toc(std::uint32_t word) {
  std::string b;
  // Fifteen big-endian words make the 60-byte header (0x3C). The GUID table starts at 60, there
  // are 2 chunks, and the records start at 80, right after the one 20-byte entry. The whole body
  // is 60 + 20 + 32 = 112 bytes.
  for (std::uint32_t v : {0x3Cu, 0u, 0u, 0u, 60u, 2u, 80u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) t::put_be(b, v, 4);
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<char>(i));
  t::put_be(b, word, 4);
  for (std::uint32_t rec = 0; rec < 2; ++rec) {
    // The order is patch flag, catalog, cas number, offset, size. Values grow by one per record,
    // so record 1 holds 1, 11, 21, 31, 41 and cannot be taken for record 0.
    t::put_be(b, rec, 2);
    t::put_be(b, 10 + rec, 4);
    t::put_be(b, 20 + rec, 2);
    t::put_be(b, 30 + rec, 4);
    t::put_be(b, 40 + rec, 4);
  }
  return b;
}

}  // namespace

TEST(BinaryToc, Header) {
  // One byte less than the header needs. The error says 59, so the length is counted without what
  // signed_file adds.
  std::string short_body(59, '\0');
  auto r = read_binary_toc_header(t::signed_file(short_body));
  ASSERT_FALSE(r);
  EXPECT_EQ(fmt_error(r.error()), "lỗi phân tích dữ liệu Frostbite (BinaryToc): file quá ngắn (59 byte)");
  std::string body = one_entry_toc(0x80000004);
  // The last byte of the big-endian first word, which turns 0x3C into 0x3D. This body goes in
  // without signed_file and still reaches the header check, so the reader takes both forms.
  body[3] = 0x3D;
  EXPECT_EQ(fmt_error(read_binary_toc_header(body).error()),
            "lỗi phân tích dữ liệu Frostbite (BinaryToc): magic/header size không phải 0x3c: 0x3d");
  auto ok = read_binary_toc_header(t::signed_file(one_entry_toc(0x80000004)));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->header.chunk_count, 2u);
  EXPECT_EQ(ok->body.size(), one_entry_toc(0).size());
}

// Bit 31 has to be set, and the low bits grow by four per record: 0x80000004 means record 1, and
// 0x80000008 would mean record 2, past the two there are. An unusable word is passed over: the
// read succeeds and adds nothing.
TEST(BinaryToc, ChunkIndexWords) {
  Guid key;
  for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(15 - i);  // stored reversed
  struct Case {
    std::uint32_t word;
    std::optional<ChunkLocation> want;
  } cases[] = {
      {0x80000004, ChunkLocation{11, 31, 41, 21, true}},   // record 1
      {0x80000000, ChunkLocation{10, 30, 40, 20, false}},  // record 0
      {0x80000005, std::nullopt},                          // bit 0 set
      {0x90000004, std::nullopt},                          // bit 28 set
      {0x80000008, std::nullopt},                          // record 2 of 2
      {0x00000004, std::nullopt},
  };
  for (const auto& c : cases) {
    ChunkMap map;
    const std::string file = one_entry_toc(c.word);
    auto toc = read_binary_toc_header(file);
    ASSERT_TRUE(read_toc_chunks(*toc, map));
    if (c.want) {
      ASSERT_EQ(map.size(), 1u) << std::hex << c.word;
      EXPECT_EQ(map.at(key), *c.want);
    } else {
      EXPECT_TRUE(map.empty()) << std::hex << c.word;
    }
  }
}

// Each cut leaves the field named in the error incomplete by one byte. The index word picks record
// 1, which starts at 80 + 16 = 96; its cas number takes bytes 102 and 103, so a body of 80 + 16 +
// 7 = 103 bytes has only the first of them. Unlike an unusable index word, cut data fails the
// read.
TEST(BinaryToc, ChunkTableBounds) {
  const std::string full = one_entry_toc(0x80000004);
  struct Case {
    std::size_t cut;
    std::string want;
  } cases[] = {
      {60 + 15, "bảng GUID chunk vượt cuối file"}, {60 + 19, "thiếu trường chỉ số chunk"},
      {80 + 16 + 1, "thiếu is_patch"},           {80 + 16 + 5, "thiếu catalog_id"},
      {80 + 16 + 7, "thiếu cas_num"},            {80 + 16 + 11, "thiếu offset"},
      {80 + 16 + 15, "thiếu cas_size"},
  };
  for (const auto& c : cases) {
    std::string body = full.substr(0, c.cut);
    body.resize(std::max<std::size_t>(body.size(), 60), '\0');
    ChunkMap map;
    auto r = read_toc_chunks(*read_binary_toc_header(body), map);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error(), AssetError::format("BinaryToc::chunks", c.want));
  }
}

TEST(BinaryToc, LaterTocWinsAndBundlesByName) {
  t::Guid16 g = t::test_guid(3);
  // The writer takes catalog, cas number, patch flag, offset, size, while ChunkLocation has offset
  // and size right after the catalog: {5, 6, true, 200, 20} is expected back as {5, 200, 20, 6,
  // true}.
  std::string a = t::binary_toc({{g, {1, 2, false, 100, 10}}}, {});
  std::string b = t::binary_toc({{g, {5, 6, true, 200, 20}}}, {});
  ChunkMap map;
  ASSERT_TRUE(read_toc_chunks(*read_binary_toc_header(a), map));
  ASSERT_TRUE(read_toc_chunks(*read_binary_toc_header(b), map));
  EXPECT_EQ(map.at(g), (ChunkLocation{5, 200, 20, 6, true}));

  std::string record(40, 'r');
  std::string toc = t::binary_toc({}, {{"win32/other", "xxxx"}, {"Win32/Default_Settings", record, 0xC0000000u}}, false);
  auto parsed = read_binary_toc_header(toc);
  auto found = find_toc_bundle(*parsed, "win32/default_settings");
  // The outer layer tells whether the lookup worked, the inner one whether the name was found. The
  // name is asked in lower case and stored in mixed case.
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(**found, record);
  // The beginning of a stored name is no match, and finding nothing is not an error.
  EXPECT_EQ(*find_toc_bundle(*parsed, "win32/default"), std::nullopt);
  EXPECT_EQ(*find_toc_bundle(*read_binary_toc_header(t::binary_toc({}, {})), "x"), std::nullopt);
}

TEST(CasBundle, Items) {
  auto items = read_cas_bundle(t::cas_bundle({{7, 1, false, 10, 20}, {7, 1, false, 30, 40}, {9, 3, true, 50, 60}}));
  ASSERT_TRUE(items);
  EXPECT_EQ(*items, (std::vector<ChunkLocation>{{7, 10, 20, 1, false}, {7, 30, 40, 1, false}, {9, 50, 60, 3, true}}));
  EXPECT_EQ(read_cas_bundle(t::cas_bundle({}))->size(), 0u);

  std::string no_cas = t::cas_bundle({{7, 1, false, 10, 20}});
  // Byte 36, right after the 36-byte header, is the flag of the only item. Set to 0x01, the item
  // brings no cas file of its own, and as the first it has no earlier item to take one from.
  no_cas[36] = 0x01;
  struct Case {
    std::string record;
    std::string want;
  } cases[] = {
      {std::string(35, '\0'), "header quá ngắn: 35 byte"},
      {no_cas, "mục đầu tiên không có thông tin file cas"},
      {t::cas_bundle({{7, 1, false, 10, 20}}).substr(0, 36), "bảng cờ vượt cuối CasBundle"},
      {t::cas_bundle({{7, 1, false, 10, 20}}).substr(0, 38), "thiếu is_patch"},
      {t::cas_bundle({{7, 1, false, 10, 20}}).substr(0, 40), "thiếu catalog_id"},
      {t::cas_bundle({{7, 1, false, 10, 20}}).substr(0, 44), "thiếu cas_num"},
      {t::cas_bundle({{7, 1, false, 10, 20}}).substr(0, 47), "thiếu offset mục"},
      {t::cas_bundle({{7, 1, false, 10, 20}}).substr(0, 51), "thiếu size mục"},
  };
  for (const auto& c : cases) {
    auto got = read_cas_bundle(c.record);
    ASSERT_FALSE(got) << c.want;
    EXPECT_EQ(got.error(), AssetError::format("CasBundle", c.want));
  }
}

TEST(BinarySb, OpenAndList) {
  std::string sb = t::binary_sb({{"core/chunkfiles/chunkfilecollector", 300}, {"ui/x", 12}});
  // Four leading bytes are dropped from plain and from encoded input, and encoded data without
  // them is taken too; all three forms give the same sb.
  auto stored = open_binary_sb("SIZE" + sb, nullptr);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, sb);
  auto decoded = open_binary_sb(t::encode_blocks(sb, t::BlockCoding::Zlib), nullptr);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, sb);
  EXPECT_EQ(*open_binary_sb(t::encode_blocks("PAD!" + sb, t::BlockCoding::Stored), nullptr), sb);
  auto ebx = binary_sb_ebx(sb);
  ASSERT_EQ(ebx.size(), 2u);
  EXPECT_EQ(ebx[0].name, "core/chunkfiles/chunkfilecollector");
  EXPECT_EQ(ebx[0].decoded_size, 300u);
  EXPECT_EQ(ebx[1].index, 1u);

  // Forty bytes are enough for the header, so this input is refused for its content. The next one
  // begins correctly but has only 20 bytes of the header.
  EXPECT_EQ(open_binary_sb(t::encode_blocks(std::string(40, 'x'), t::BlockCoding::Stored), nullptr).error(),
            AssetError::format("BinarySb", "không nhận diện được header BinarySb (0x9d798ed6)"));
  EXPECT_EQ(open_binary_sb("SIZE" + sb.substr(0, 20), nullptr).error(),
            AssetError::format("BinarySb", "header BinarySb ngắn hơn 32 byte"));
  // A name offset past the strings leaves that entry out and keeps the others' numbers.
  std::string broken = sb;
  // Offset 92, the 32-byte header and 60 bytes more, lies in the first entry's name offset.
  broken[0x20 + 20 * 3] = '\x7F';
  auto kept = binary_sb_ebx(broken);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].index, 1u);
}
