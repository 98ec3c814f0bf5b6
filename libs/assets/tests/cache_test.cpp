/*
 * Checks the asset cache file: its byte layout, the refusal of damaged or stale files, and the
 * header computed from a game folder. A cache is accepted only when its stored header equals the
 * one the caller expects, so the tests either alter the file or alter the expectation. Altered
 * files get a new CRC, because otherwise the CRC check alone could explain the refusal.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include "cache.hpp"
#include "support/frostbite_writer.hpp"
#include "support/temp_dir.hpp"
#include "vnk/core/files.hpp"
#include "vnk/platform/file_times.hpp"

using namespace vnk::assets;
using namespace std::string_literals;
namespace fs = std::filesystem;
using vnk::test::ScratchDir;
namespace t = vnk::test;

namespace {

// Stamps 0 and 5 are filled and the others keep their defaults, so files that are present and
// files that are absent both pass through the format.
CacheHeader header(IndexMode mode = IndexMode::Game) {
  CacheHeader h{mode, "c:/games/fc27", {}};
  h.stamps[0] = FileStamp{true, 123, 1700000000, 500};
  h.stamps[5] = FileStamp{true, 77, 1700000001, 0};
  return h;
}

const std::vector<std::string> kCas = {"Data/win32/a/cas_01.cas", "Patch/win32/b/cas_123.cas"};
// Keys must ascend. The second has its top bit set and would sort before 1 if keys were compared
// as signed numbers.
const std::vector<AssetEntry> kEntries = {{1, 10, 20, 0, 0, 0, 30, 0}, {0xFFFFFFFFFFFFFFF0ULL, 1, 2, 3, 4, 5, 6, 1}};

// Changes the body and puts a correct CRC back.
std::string recrc(std::string file) {
  // The last four bytes are the CRC, little-endian, over everything before them.
  file.resize(file.size() - 4);
  t::put_le(file, crc32_z(0, reinterpret_cast<const Bytef*>(file.data()), file.size()), 4);
  return file;
}

void set_mtime(const fs::path& p, std::uint64_t secs, std::uint64_t nanos) {
  // File times count in steps of 100 ns, so nanos of 123456700 add 1234567 ticks and anything
  // finer is lost.
  const std::uint64_t ticks = vnk::platform::kUnixEpochFileTime + secs * 10'000'000 + nanos / 100;
  ASSERT_TRUE(vnk::platform::system_file_times().set_file_times(p, {.last_write = ticks}));
}

}  // namespace

TEST(AssetCache, RoundTripAndLayout) {
  std::string file = asset_cache_bytes(header(), kCas, kEntries);
  // The s suffix keeps the zero bytes in the literal; a plain C string would end at the first one.
  EXPECT_TRUE(file.starts_with("VNKAST01\x01\x00\x00\x00\x00"s));
  // In file order: magic, version, mode, folder length and text, stamp count, 7 stamps of 21
  // bytes, path count, two paths with 2-byte lengths, entry count, two entries of 34 bytes, CRC.
  // The sum is 313.
  EXPECT_EQ(file.size(), 8 + 4 + 1 + 4 + 13 + 4 + 7 * 21 + 4 + (2 + 23) + (2 + 25) + 4 + 2 * 34 + 4);
  auto back = parse_asset_cache(file, header());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cas_paths, kCas);
  EXPECT_EQ(back->entries, kEntries);
  auto empty = parse_asset_cache(asset_cache_bytes(header(), {}, {}), header());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
}

TEST(AssetCache, EveryDefectIsRefused) {
  const std::string good = asset_cache_bytes(header(), kCas, kEntries);
  // 313 - 4 - 68 = 241, the first byte of the first entry.
  const std::size_t entries_at = good.size() - 4 - 2 * 34;
  // Overwrites bytes in place, so later offsets stay valid, then repairs the CRC.
  auto with = [&](std::size_t at, std::string_view bytes) { return recrc(std::string(good).replace(at, bytes.size(), bytes)); };
  std::string longer = good;
  // Inserted in front of the CRC, so that recrc strips the old CRC and keeps the extra byte.
  longer.insert(good.size() - 4, "x");
  std::string shorter = good;
  shorter.erase(good.size() - 5, 1);
  std::string swapped = good;
  std::swap_ranges(swapped.begin() + entries_at, swapped.begin() + entries_at + 34, swapped.begin() + entries_at + 34);
  // Offset 17 + 13 = 30 is the stamp count, after the 17 fixed bytes and the folder text. Offset
  // 172 + 13 + 2 = 187 is the first letter of the first path. With two paths, index 2 is the
  // lowest one out of range.
  struct Case {
    const char* name;
    std::string file;
    CacheHeader expected;
  } cases[] = {
      {"too short", good.substr(0, 15), header()},
      {"bad CRC", std::string(good).replace(40, 1, "\x07"), header()},
      {"magic", with(0, "VNKAST02"), header()},
      {"version 2", with(8, "\x02"), header()},
      {"other mode", good, header(IndexMode::ModData)},
      {"other folder", good, [] { auto h = header(); h.folder_text = "c:/games/fc26"; return h; }()},
      {"stamp time fraction", good, [] { auto h = header(); h.stamps[0].mtime_nanos = 600; return h; }()},
      {"stamp count", with(17 + 13, "\x06"), header()},
      {"one byte more", recrc(longer), header()},
      {"one byte less", recrc(shorter), header()},
      {"cas_path_id equal to the count", with(entries_at + 34 + 8, "\x02"), header()},
      {"invalid UTF-8 in a cas path", with(172 + 13 + 2, "\xFF"), header()},
      {"keys not ascending", recrc(swapped), header()},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_asset_cache(c.file, c.expected)) << c.name;
}

TEST(AssetCache, HeaderOfTheFolder) {
  ScratchDir dir;
  fs::path game = dir / "Games" / "FC27";
  fs::create_directories(game / "FIFAModData");
  ASSERT_TRUE(vnk::core::write_file(game / "FIFAModData" / "Mods.json", "{}"));
  fs::create_directories(game / "Data" / "layout.toc");  // a folder is no file
  set_mtime(game / "FIFAModData" / "Mods.json", 1700000000, 123456700);
  CacheHeader h = make_cache_header(game, IndexMode::ModData);
  EXPECT_EQ(h.index_mode, IndexMode::ModData);
  EXPECT_EQ(h.folder_text, cache_folder_text(game));
  EXPECT_EQ(h.stamps[0], FileStamp{});
  // Size 2 is the "{}" written above.
  EXPECT_EQ(h.stamps[4], (FileStamp{true, 2, 1700000000, 123456700}));
  EXPECT_EQ(cache_folder_text("C:\\Games\\FC27"), cache_folder_text("c:/games/fc27"));

  // Touching Mods.json, even by a fraction of a second, makes both caches stale.
  fs::path file = dir / "cache" / "vnk_assets_v1_moddata.bin";
  write_asset_cache(file, h, kCas, kEntries);
  EXPECT_TRUE(read_asset_cache(file, make_cache_header(game, IndexMode::ModData)));
  // One 100 ns step later than before, the smallest change a file time can hold.
  set_mtime(game / "FIFAModData" / "Mods.json", 1700000000, 123456800);
  EXPECT_FALSE(read_asset_cache(file, make_cache_header(game, IndexMode::ModData)));
  // The writer must leave no temporary file, named with the process id, beside the finished cache.
  EXPECT_FALSE(fs::exists(vnk::core::path_from_utf8(vnk::core::path_text(file) + ".tmp." + std::to_string(::getpid()))));
}
