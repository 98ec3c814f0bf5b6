// The committed data files are what the converter makes of the published game tables.
#define ZSTD_STATIC_LINKING_ONLY
#include <filesystem>

#include <gtest/gtest.h>

#include <zstd.h>

#include "convert.hpp"
#include "vnk/core/files.hpp"

namespace vnk::tools {
namespace {

namespace fs = std::filesystem;

// The content of a frame that declares its size.
std::string decoded(const std::string& frame) {
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  EXPECT_LE(size, std::uint64_t{64} << 20);
  if (size > std::uint64_t{64} << 20) return {};
  std::string out(size, '\0');
  const std::size_t n = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
  EXPECT_FALSE(ZSTD_isError(n));
  if (ZSTD_isError(n)) return {};
  out.resize(n);
  return out;
}

TEST(GameTables, CommittedDataIsTheConvertersOutput) {
  const fs::path source = VNK_GAME_TABLES_DIR;
  if (!fs::exists(source / "fifa_ng_db-meta.xml")) {
    GTEST_SKIP() << "published game tables not found at " << source << " (set VNK_GAME_TABLES_DIR)";
  }
  auto files = convert_game_tables(source);
  ASSERT_TRUE(files.has_value()) << files.error();
  ASSERT_EQ(files->size(), 7u);
  for (const DataFile& f : *files) {
    auto committed = core::read_file(fs::path(VNK_SOURCE_DIR) / f.path);
    ASSERT_TRUE(committed.has_value()) << f.path << ": " << committed.error();
    if (!f.path.ends_with(".zst")) {
      EXPECT_TRUE(*committed == f.bytes) << f.path << " differs from the converter's output";
      continue;
    }
    // Frames are compared by content (the compressor's bytes may vary between versions of
    // the library) and by their form: content size declared, no checksum.
    EXPECT_TRUE(decoded(*committed) == decoded(f.bytes)) << f.path;
    ZSTD_frameHeader header{};
    ASSERT_EQ(ZSTD_getFrameHeader(&header, committed->data(), committed->size()), 0u) << f.path;
    EXPECT_EQ(header.frameContentSize, decoded(*committed).size()) << f.path;
    EXPECT_EQ(header.checksumFlag, 0u) << f.path;
    EXPECT_EQ(ZSTD_findFrameCompressedSize(committed->data(), committed->size()), committed->size()) << f.path;
  }
}

TEST(GameTables, MissingSourceIsAnError) {
  auto files = convert_game_tables("/nonexistent/game-tables");
  ASSERT_FALSE(files.has_value());
  EXPECT_TRUE(files.error().starts_with("fifa_ng_db-meta.xml: ")) << files.error();
}

}  // namespace
}  // namespace vnk::tools
