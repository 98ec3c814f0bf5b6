/*
 * Covers the way from an asset path to its bytes: the key made from the path, the search for its
 * entry and the decoding of the blocks the entry points to. ChunkFixture writes one cas file with
 * three known blocks and builds entries that select ranges and slices of it. Since each block
 * repeats one letter, a result shows which blocks it came from. Failures are compared by their
 * display text.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "asset_files.hpp"
#include "printers.hpp"
#include "support/frostbite_writer.hpp"
#include "support/temp_dir.hpp"
#include "vnk/assets/read.hpp"
#include "vnk/core/files.hpp"

using namespace vnk::assets;
using vnk::test::ScratchDir;
namespace t = vnk::test;

TEST(AssetKey, Vectors) {
  EXPECT_EQ(asset_key(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(asset_key("a"), 0xaf63bd4c8601b7beULL);
  EXPECT_EQ(asset_key("data/ui/imgassets/heads/p1234.dds"), 0xb3cb0bbdfa3903cdULL);
  // Capitals and backslashes give the same key as the line above, so callers need not normalise a
  // path.
  EXPECT_EQ(asset_key("DATA\\UI\\imgAssets\\heads\\P1234.DDS"), 0xb3cb0bbdfa3903cdULL);
  // Only ASCII letters are folded; the bytes of other letters go into the key as they are.
  EXPECT_NE(asset_key("data/\xC3\x89"), asset_key("data/\xC3\xA9"));  // É and é
  EXPECT_EQ(head_path(1234), "data/ui/imgAssets/heads/p1234.dds");
  EXPECT_EQ(crest_path(7, "light"), "data/ui/imgAssets/crest/light/l7.dds");
}

namespace {

// One cas file holding a chunk of three blocks at offset 16: "A" × 40, "B" × 50, "C" × 30.
struct ChunkFixture {
  ScratchDir dir;
  std::string chunk = t::encode_block(std::string(40, 'A'), t::BlockCoding::Stored) +
                      t::encode_block(std::string(50, 'B'), t::BlockCoding::Zstd) +
                      t::encode_block(std::string(30, 'C'), t::BlockCoding::Zlib);
  // Ends of the first two blocks, counted in stored bytes from the start of the chunk. The first
  // is an 8-byte block header and 40 bytes stored as they are.
  std::uint32_t first_end = 48, second_end = 0;
  AssetIndex index;

  ChunkFixture() {
    // How far zstd shrinks the 50 bytes is not fixed here, so the block is encoded again and its
    // size, header included, is added to 48.
    second_end = first_end + 8 + static_cast<std::uint32_t>(t::encode_block(std::string(50, 'B'), t::BlockCoding::Zstd).size() - 8);
    EXPECT_TRUE(vnk::core::create_dirs(dir / "Data"));
    // The 16 filler bytes put the chunk at the offset that entry() uses, so a reader that ignored
    // the offset would fail.
    EXPECT_TRUE(vnk::core::write_file(dir / "Data" / "c.cas", std::string(16, 'x') + chunk));
    index.roots = GameRoots{dir.path(), std::nullopt};
    index.cas_paths = {"Data/c.cas"};
  }
  AssetEntry entry(std::uint32_t range_start, std::uint32_t range_end, std::uint32_t logical_offset,
                   std::uint32_t logical_size, std::uint16_t cas = 0) const {
    return AssetEntry{1, 16, static_cast<std::uint32_t>(chunk.size()), range_start, range_end, logical_offset, logical_size, cas};
  }
  // The prefix keeps content and error text apart in one string, so the table needs a single
  // column for both.
  std::string read(const AssetEntry& e) const {
    auto r = read_asset_entry(index, e);
    return r ? "ok:" + *r : asset_error_text(r.error());
  }
};


}  // namespace

TEST(ReadAsset, RangesAndSlices) {
  ChunkFixture f;
  const auto size = static_cast<std::uint32_t>(f.chunk.size());
  // A range end of 0 or of the full size means the whole chunk. A read from offset 0 then stops at
  // the block that reaches the wanted size and must hit it exactly: 90 works, 70 fails because 40
  // + 50 is 90. With a smaller range end the output is sliced instead. A later range start shifts
  // the offsets: from the second block the base is 40, so offset 85 begins at 85 - 40 = 45 and
  // gives five B and five C.
  struct Case {
    const char* name;
    AssetEntry entry;
    std::string want;
  } cases[] = {
      {"whole chunk", f.entry(0, 0, 0, 120), "ok:" + std::string(40, 'A') + std::string(50, 'B') + std::string(30, 'C')},
      {"range end equal to size", f.entry(0, size, 0, 120), "ok:" + std::string(40, 'A') + std::string(50, 'B') + std::string(30, 'C')},
      {"whole chunk stops at a block boundary", f.entry(0, 0, 0, 90), "ok:" + std::string(40, 'A') + std::string(50, 'B')},
      {"boundary past the size", f.entry(0, 0, 0, 70), block_error("sai độ dài sau giải nén: mong đợi 70, thực tế 90")},
      {"smaller range end slices", f.entry(0, f.second_end, 0, 70), "ok:" + std::string(40, 'A') + std::string(30, 'B')},
      {"slice from an offset", f.entry(0, 0, 38, 4), "ok:AABB"},
      {"slice past the output", f.entry(0, 0, 100, 50),
       block_error("không đủ byte sau giải nén đóng gói: cần 100..150, có 120")},
      {"range from the second block", f.entry(f.first_end, 0, 85, 10), "ok:BBBBBCCCCC"},
      {"range inside a block", f.entry(20, 0, 40, 10), block_error("range_start 20 không khớp ranh giới khối (dừng ở 48)")},
      {"offset before the range", f.entry(f.first_end, 0, 30, 10), block_error("logical_offset 30 nhỏ hơn mốc khối 40")},
      {"slice past the range", f.entry(f.first_end, f.second_end, 80, 20),
       block_error("không đủ byte đóng gói: cần 40..60, có 50")},
      {"range start after its end", f.entry(30, 20, 0, 1), block_error("khoảng khối nén không hợp lệ: 30..20 trong chunk " + std::to_string(size))},
      {"range end past the chunk", f.entry(0, size + 1, 0, 1),
       block_error(fmt::format("khoảng khối nén không hợp lệ: 0..{} trong chunk {}", size + 1, size))},
      {"too large", f.entry(0, 0, 0, 0x10000001), block_error("kích thước file legacy quá lớn: 268435457")},
      {"cas id beyond the table", f.entry(0, 0, 0, 120, 1), "lỗi phân tích dữ liệu Frostbite (mục lục): cas_path_id ngoài bảng"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.read(c.entry), c.want) << c.name;
}

TEST(ReadAsset, FilesAndLookups) {
  ChunkFixture f;
  f.index.cas_paths.push_back("Data/none.cas");
  EXPECT_EQ(f.read(f.entry(0, 0, 0, 120, 1)), "lỗi phân tích dữ liệu Frostbite (CAS): không thấy file Data/none.cas");
  AssetEntry past = f.entry(0, 0, 0, 120);
  // Far behind the end of the small cas file, so the read fails in the file system; the system's
  // part of the text is left out of the comparison.
  past.offset = 1000;
  EXPECT_TRUE(f.read(past).starts_with("lỗi đọc/ghi file: ")) << f.read(past);

  const std::string path = "data/ui/imgAssets/heads/p1.dds";
  EXPECT_EQ(read_asset(f.index, path), std::nullopt);  // no entries
  // Entries are added in ascending key order, with direct neighbours on both sides. Only the
  // middle one has a logical size of 90, so a search that is off by one would return 120 bytes.
  for (std::uint64_t k : {asset_key(path) - 1, asset_key(path), asset_key(path) + 1}) {
    AssetEntry e = f.entry(0, 0, 0, 120);
    e.key = k;
    if (k == asset_key(path)) e.logical_size = 90;
    f.index.entries.push_back(e);
  }
  auto got = read_asset(f.index, "DATA/UI/imgassets/heads/P1.dds");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 90u);
  EXPECT_EQ(find_asset_entry(f.index, asset_key(path) + 2), nullptr);
  // The entry is found and decoded, but its letters are no texture, and that ends in an empty
  // result rather than an error.
  EXPECT_EQ(read_head_png(f.index, 1), std::nullopt);  // found, but no DDS
}
