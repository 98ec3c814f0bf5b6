// Seeds of the asset readers: the game data's formats as the test writers make them.
#include "seeds.hpp"

#include "cache.hpp"
#include "support/dds_writer.hpp"
#include "support/frostbite_writer.hpp"

namespace vnk::fuzz_seeds {

void write_asset_seeds(SeedWriter& out) {
  // These bytes serve twice: as the payload of a named bundle inside both asset_toc seeds, and
  // alone as a seed of asset_bundle.
  const std::string record = test::cas_bundle({{7, 1, false, 10, 20}, {9, 3, true, 50, 60}});

  out.write("asset_layout", "signed", test::layout_toc({{1, "win32/globals"}, {2, "win32/fc27"}}));
  out.write("asset_layout", "plain", test::layout_toc({{-5, "Data/ổ đĩa"}}, false));

  out.write("asset_toc", "signed", test::binary_toc({{test::test_guid(1), {1, 2, false, 100, 10}}},
                                                    {{"win32/other", "xxxx"}, {"win32/default_settings", record}}));
  // Differs from the signed seed in the letter case of the bundle name, in a third bundle field
  // with the top two bits set, and in the final false.
  out.write("asset_toc", "plain_flags", test::binary_toc({{test::test_guid(2), {5, 6, true, 200, 20}}},
                                                         {{"Win32/Default_Settings", record, 0xC0000000u}}, false));

  out.write("asset_bundle", "cas_bundle", record);
  out.write("asset_bundle", "binary_sb", test::binary_sb({{"legacy/collector", 120}, {"ui/đội", 7}}));

  out.write("asset_collector", "collector", test::collector_ebx("StoryInterstitialsSB", test::test_guid(3), 100, 28));
  // One entry carries a GUID and the other none, so both forms of the optional field are in the
  // seed.
  out.write("asset_collector", "manifest",
            test::manifest({{11, 1, 2, 3, 4, test::test_guid(4)}, {12, 5, 6, 7, 8, std::nullopt}}));

  // The phrase repeats three times so that the compressors find matches; at 65 bytes the text is
  // also longer than the 16 and 32 passed below.
  const std::string plain = "Frostbite block data, Frostbite block data, Frostbite block data.";
  out.write("asset_blocks", "stored", test::encode_blocks(plain, test::BlockCoding::Stored, 16));
  out.write("asset_blocks", "zlib", test::encode_blocks(plain, test::BlockCoding::Zlib));
  out.write("asset_blocks", "zstd", test::encode_blocks(plain, test::BlockCoding::Zstd, 32));
  out.write("asset_blocks", "oodle", test::encode_blocks(plain, test::BlockCoding::Oodle));

  // Pixel data has to match the dimensions: 8x8 in BC3 is four 4x4 blocks of 16 bytes, 64 in all,
  // while the 4x4 BC1 image is a single block of 8 bytes.
  out.write("asset_dds", "bc3", test::dds_file({8, 8, "DXT5", 0, 0, {}, false, test::bc3_gradient_blocks(8, 8)}));
  out.write("asset_dds", "bc1", test::dds_file({4, 4, "DXT1", 0, 0, {}, false, std::string(8, '\x55')}));
  out.write("asset_dds", "bc5_dx10", test::dds_file({4, 4, "DX10", 83, 0, {}, false, std::string(16, '\x33')}));
  // Uncompressed: 2x2 pixels of 32 bits make the 16 bytes, with one mask for each colour channel
  // and alpha.
  out.write("asset_dds", "rgba32", test::dds_file({2, 2, "", 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true,
                                                   std::string(16, '\x7f')}));

  const assets::CacheHeader header{assets::IndexMode::Game, "c:/games/fc 27", {}};
  // The second entry starts with a value 16 below 2^64, so a reader that adds to it or narrows it
  // meets the edge.
  out.write("asset_cache", "two_entries",
            assets::asset_cache_bytes(header, {"Data/win32/a/cas_01.cas", "Patch/win32/b/cas_123.cas"},
                                      {{1, 10, 20, 0, 0, 0, 30, 0}, {0xFFFFFFFFFFFFFFF0ULL, 1, 2, 3, 4, 5, 6, 1}}));
}

}  // namespace vnk::fuzz_seeds
