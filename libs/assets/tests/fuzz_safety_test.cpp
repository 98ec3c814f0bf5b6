// Every reader on its fixtures cut at every length and with bits flipped: each answer is a
// value or an error, never a crash or a read outside the buffer (the test build runs under
// AddressSanitizer; each input lives in an allocation of exactly its size).
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include <zlib.h>

#include "blocks.hpp"
#include "cache.hpp"
#include "collector.hpp"
#include "dbobject.hpp"
#include "dds.hpp"
#include "oodle_library.hpp"
#include "support/dds_writer.hpp"
#include "support/frostbite_writer.hpp"
#include "toc.hpp"

using namespace vnk::assets;
namespace t = vnk::test;

namespace {

// 3000 bits are 375 bytes: fixtures up to that size have each bit flipped once, and larger ones
// get a random sample in which a bit may repeat.
constexpr std::size_t kMaxFlips = 3000;

// Calls `read` with every prefix of `fixture` and with the fixture with one bit flipped (every
// bit, or a seeded sample of kMaxFlips for a large fixture). Gives the number of inputs read
// without an error.
template <class Read>
std::size_t each_mutation(const std::string& fixture, Read&& read, bool fix_crc = false,
                          std::size_t max_flips = kMaxFlips) {
  std::size_t ok = 0;
  auto run = [&](std::string bytes) {
    // Puts a matching checksum over the changed bytes, so that the reader gets past its CRC check
    // and has to cope with the damaged content itself. Inputs under four bytes have no room for
    // one and stay as they are.
    if (fix_crc && bytes.size() >= 4) {
      bytes.resize(bytes.size() - 4);
      t::put_le(bytes, crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()), 4);
    }
    // A std::string keeps a terminator after its last byte, so reading one byte too far could go
    // unnoticed there. Here that byte is already outside the allocation.
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    if (read(std::string_view(exact.get(), bytes.size()))) ++ok;
  };
  // Both ends are included: the empty input and the complete fixture. An intact fixture that the
  // reader accepts therefore counts at least once, which the checks for more than 0 build on.
  for (std::size_t n = 0; n <= fixture.size(); ++n) run(fixture.substr(0, n));
  const std::size_t bits = fixture.size() * 8;
  // The fixed seed gives the same sample on each run, so a failure can be repeated.
  std::mt19937_64 rng(20260101);
  for (std::size_t i = 0; i < std::min(bits, max_flips); ++i) {
    std::size_t bit = bits <= max_flips ? i : rng() % bits;
    std::string flipped = fixture;
    // Bit 13, for example, is bit 5 of byte 1, flipped with the mask 32.
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    run(flipped);
  }
  return ok;
}

template <class T>
bool answered(const AssetResult<T>& r) {
  // An error counts as an answer too, but it must have a text to show.
  if (!r) {
    EXPECT_FALSE(asset_error_text(r.error()).empty());
  }
  return r.has_value();
}

}  // namespace

TEST(FuzzSafety, BlockStreams) {
  OodleDecompressFn oodle = vnk::assets::testing::test_oodle();
  std::string stream = t::encode_block("stored bytes", t::BlockCoding::Stored) +
                       t::encode_block(std::string(300, 'z') + "tail", t::BlockCoding::Zlib) +
                       t::encode_block(std::string(200, 'q') + "end", t::BlockCoding::Zstd) +
                       t::encode_block("oodle coded", t::BlockCoding::Oodle);
  EXPECT_GT(each_mutation(stream, [&](std::string_view d) { return answered(decode_blocks(oodle, d)); }), 0u);
  // The four blocks decode to 12 + 304 + 203 + 11 = 530 bytes, one more than the size passed here.
  EXPECT_GT(each_mutation(stream, [&](std::string_view d) { return answered(decode_blocks(oodle, d, 529)); }), 0u);
}

TEST(FuzzSafety, LayoutAndTocs) {
  std::string layout = t::layout_toc({{1, "win32/a"}, {-2, "win32/b"}});
  EXPECT_GT(each_mutation(layout, [](std::string_view d) { return answered(read_db_buffer(skip_signed_header(d))); }), 0u);

  // The bundle looked up below is the second of two, so the search has to walk past the first one.
  std::string toc = t::binary_toc({{t::test_guid(1), {1, 2, false, 3, 4}}, {t::test_guid(2), {5, 6, true, 7, 8}}},
                                  {{"win32/other", t::cas_bundle({{1, 1, false, 0, 9}})},
                                   {"win32/default_settings", t::cas_bundle({{1, 1, false, 0, 9}, {2, 3, true, 9, 9}})}},
                                  false);
  EXPECT_GT(each_mutation(toc,
                          [](std::string_view d) {
                            auto h = read_binary_toc_header(d);
                            if (!answered(h)) return false;
                            ChunkMap map;
                            // A failed chunk list is only remembered, so the bundle code still
                            // runs on the same damaged input.
                            bool chunks = answered(read_toc_chunks(*h, map));
                            auto bundle = find_toc_bundle(*h, "win32/default_settings");
                            // The lookup can succeed and still hold nothing, when no bundle has
                            // that name.
                            if (!answered(bundle) || !*bundle) return false;
                            // The bundle is read before chunks is tested; the other way round, &&
                            // would skip the read after a failed chunk list.
                            return answered(read_cas_bundle(**bundle)) && chunks;
                          }),
            0u);
}

TEST(FuzzSafety, BundleDescriptionsCollectorsAndManifests) {
  std::string sb = t::binary_sb({{"core/chunkfiles/chunkfilecollector", 300}, {"ui/x", 12}});
  // The same description in two forms, plain behind a four-byte prefix and as zlib blocks. Neither
  // needs Oodle, hence the null decoder. The number of accepted inputs is not checked here.
  for (const std::string& stored : {"SIZE" + sb, t::encode_blocks(sb, t::BlockCoding::Zlib)}) {
    each_mutation(stored, [](std::string_view d) {
      auto s = open_binary_sb(d, nullptr);
      if (!answered(s)) return false;
      return !binary_sb_ebx(*s).empty();
    });
  }
  std::string ebx = t::collector_ebx("globalsfull", t::test_guid(4), 100, 20);
  EXPECT_GT(each_mutation(ebx, [](std::string_view d) { return answered(read_chunk_file_collector("c", d)); }), 0u);
  std::string m = t::manifest({{1, 0, 0, 0, 5, t::test_guid(1)}, {2, 1, 2, 3, 4, std::nullopt}, {3, 0, 0, 9, 9, t::test_guid(2)}});
  // This reader returns a plain list without an error, so an input counts as read when the list
  // has entries.
  EXPECT_GT(each_mutation(m, [](std::string_view d) { return !read_manifest_entries(d).empty(); }), 0u);
}

TEST(FuzzSafety, Textures) {
  // 12 × 8 pixels are 3 × 2 blocks of 16 bytes, 96 in all. The DXT1 file needs 6 × 8 = 48 of them
  // and the 6 × 5 image 2 × 2 × 16 = 64.
  const std::string bc3 = t::bc3_gradient_blocks(12, 8);
  std::vector<std::string> files = {
      t::dds_file({12, 8, "DXT1", 0, 0, {}, false, bc3.substr(0, 48)}),
      t::dds_file({12, 8, "DXT5", 0, 0, {}, false, bc3}),
      t::dds_file({6, 5, "DX10", 83, 0, {}, false, bc3.substr(0, 64)}),
      t::dds_file({3, 3, "", 0, 24, {0xFF, 0xFF00, 0xFF0000, 0}, false, std::string(27, '\x40')}),
  };
  // Each file has more than 600 bits, so the flips are a sample, while the cuts still cover each
  // length.
  for (const auto& f : files)
    EXPECT_GT(each_mutation(f, [](std::string_view d) { return answered(dds_to_png(d)); }, false, 600), 0u);
}

TEST(FuzzSafety, CacheFile) {
  CacheHeader h{IndexMode::Game, "c:/games/fc27", {}};
  std::string file = asset_cache_bytes(h, {"Data/win32/a/cas_01.cas", "Patch/x/cas_02.cas"},
                                       {{1, 2, 3, 0, 0, 0, 4, 0}, {5, 6, 7, 8, 9, 10, 11, 1}});
  auto read = [&](std::string_view d) { return parse_asset_cache(d, h).has_value(); };
  EXPECT_GT(each_mutation(file, read), 0u);
  // The first pass mostly tests the checksum; this one tests what is parsed behind it.
  EXPECT_GT(each_mutation(file, read, /*fix_crc=*/true), 0u);
}
