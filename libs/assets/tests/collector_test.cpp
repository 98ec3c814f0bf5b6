#include <gtest/gtest.h>

#include "collector.hpp"
#include "printers.hpp"
#include "support/frostbite_writer.hpp"

using namespace vnk::assets;
namespace t = vnk::test;

namespace {

std::string riff(const std::vector<std::pair<std::string, std::string>>& chunks, std::size_t pad_before = 0) {
  std::string f = "RIFF";
  t::put_le(f, 0, 4);
  f += std::string("EBX\0", 4);
  f.append(pad_before, '\0');
  for (const auto& [tag, data] : chunks) {
    f += tag;
    t::put_le(f, data.size(), 4);
    f += data;
    if (f.size() % 2) f.push_back('\0');
  }
  return f;
}

std::string efix(std::uint32_t n1, std::uint32_t n2, std::optional<std::uint32_t> exported, std::optional<std::uint32_t> inst) {
  std::string e(16, '\0');
  t::put_le(e, n1, 4);
  e.append(16 * n1, 'g');
  t::put_le(e, n2, 4);
  e.append(4 * n2, 's');
  if (exported) t::put_le(e, *exported, 4);
  if (inst) t::put_le(e, *inst, 4);
  return e;
}

// EBXD chunk data whose payload (at the next multiple of 16) is `instance`, the header at 12.
std::string ebxd(std::string_view instance) { return std::string(12, '\0') + std::string(instance); }

std::string instance(std::uint64_t name_offset, std::string_view tail, std::size_t cut = 0x48) {
  std::string i(0x28, 'i');
  t::put_le(i, name_offset, 8);
  for (int k = 0; k < 16; ++k) i.push_back(static_cast<char>(0xA0 + k));
  t::put_le(i, 0xFFFFFFFF, 4);
  t::put_le(i, 1, 4);
  i += tail;
  return i.substr(0, std::max(cut, i.size() > 0x48 ? i.size() : cut));
}

}  // namespace

TEST(ChunkFileCollector, ReadsTheInstance) {
  t::Guid16 id = t::test_guid(9);
  auto c = read_chunk_file_collector("Core/CFC", t::collector_ebx("StoryInterstitialsSB", id, 100, 28));
  ASSERT_TRUE(c) << asset_error_text(c.error());
  EXPECT_EQ(c->name, "Core/CFC");
  EXPECT_EQ(c->superbundle, "StoryInterstitialsSB");
  EXPECT_EQ(c->manifest_chunk_id, id);
  EXPECT_EQ(c->manifest_size, 128u);

  // FixupSize 0xFFFFFFFF + DataSize 1, no name, a payload found at 32 from a header at 24, an
  // odd chunk padded, a later EFIX used.
  std::string file = riff({{"JUNK", "abc"}, {"EBXD", instance(0, "")}, {"EFIX", "short"}, {"EFIX", efix(1, 2, 1, 0)}});
  auto d = read_chunk_file_collector("x", file);
  ASSERT_TRUE(d) << asset_error_text(d.error());
  EXPECT_EQ(d->manifest_size, 4294967296u);
  EXPECT_EQ(d->superbundle, "");
  EXPECT_EQ(d->manifest_chunk_id[0], 0xA0);
  // A name offset that leads nowhere leaves the superbundle empty.
  EXPECT_EQ(read_chunk_file_collector("x", riff({{"EBXD", ebxd(instance(0x7FFFFFFF, ""))}, {"EFIX", efix(0, 0, 1, 0)}}))->superbundle, "");
}

TEST(ChunkFileCollector, Refusals) {
  std::string bare = riff({});
  struct Case {
    std::string file;
    std::string context, message;
  } cases[] = {
      {"RIFF\0\0\0\0EBX", "RIFF EBX", "c: sai magic RIFF/EBX"},
      {"RIFX" + bare.substr(4), "RIFF EBX", "c: sai magic RIFF/EBX"},
      {bare, "RIFF EBX", "c: thiếu chunk EBXD"},
      {riff({{"EFIX", efix(0, 0, 1, 0)}}), "RIFF EBX", "c: thiếu chunk EBXD"},
      {riff({{"EBXD", ebxd(instance(0, ""))}}), "RIFF EBX", "c: thiếu chunk EFIX"},
      {riff({{"EBXD", "short"}, {"EFIX", efix(0, 0, 1, 0)}}), "RIFF EBX", "c: thiếu chunk EBXD"},
      {riff({{"EBXD", ebxd(instance(0, ""))}, {"EFIX", std::string(19, '\0')}}), "EFIX", "thiếu n1"},
      {riff({{"EBXD", ebxd(instance(0, ""))}, {"EFIX", efix(2, 0, {}, {}).substr(0, 40)}}), "EFIX", "thiếu n2"},
      {riff({{"EBXD", ebxd(instance(0, ""))}, {"EFIX", efix(0, 1, {}, {})}}), "EFIX", "thiếu n3"},
      {riff({{"EBXD", ebxd(instance(0, ""))}, {"EFIX", efix(0, 0, 0, 0)}}), "EFIX", "c: không có instance nào"},
      {riff({{"EBXD", ebxd(instance(0, ""))}, {"EFIX", efix(0, 0, 1, {})}}), "EFIX", "thiếu offset instance 0"},
      {riff({{"EBXD", ebxd(instance(0, "").substr(0, 0x3F))}, {"EFIX", efix(0, 0, 1, 0)}}), "ChunkFileCollector",
       "c: EBXD quá ngắn cho Manifest.ChunkId"},
      {riff({{"EBXD", ebxd(instance(0, "").substr(0, 0x43))}, {"EFIX", efix(0, 0, 1, 0)}}), "ChunkFileCollector",
       "c: thiếu FixupSize"},
      {riff({{"EBXD", ebxd(instance(0, "").substr(0, 0x47))}, {"EFIX", efix(0, 0, 1, 0)}}), "ChunkFileCollector",
       "c: thiếu DataSize"},
  };
  for (const auto& c : cases) {
    auto r = read_chunk_file_collector("c", c.file);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), AssetError::format(c.context, c.message));
  }
  // Just the twelve bytes of magic: the missing instance data is what is reported.
  EXPECT_EQ(read_chunk_file_collector("c", bare.substr(0, 12)).error(), AssetError::format("RIFF EBX", "c: thiếu chunk EBXD"));
}

TEST(Manifest, Entries) {
  t::Guid16 a = t::test_guid(1), b = t::test_guid(2);
  std::string m = t::manifest({{11, 1, 2, 3, 4, a}, {12, 5, 6, 7, 8, std::nullopt}, {13, 0, 0, 0, 9, b}});
  auto rows = read_manifest_entries(m);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (ManifestEntry{11, 1, 2, 3, 4, a}));
  EXPECT_EQ(rows[1].chunk, std::nullopt);  // all-zero GUID
  EXPECT_EQ(rows[2].chunk, b);

  EXPECT_TRUE(read_manifest_entries(m.substr(0, 55)).empty());
  // A count beyond the table: the entries that fit, and the count says so.
  EXPECT_EQ(read_manifest_entries(m.substr(0, 56 + 28 * 2 + 5)).size(), 2u);
  for (std::size_t cut : {std::size_t{55}, std::size_t{56}, std::size_t{56 + 28 * 2 + 5}, m.size()})
    EXPECT_EQ(manifest_entry_count(m.substr(0, cut)), read_manifest_entries(m.substr(0, cut)).size()) << cut;
  std::string table_beyond = m;
  table_beyond[0x10] = '';
  table_beyond[0x11] = '';
  EXPECT_EQ(manifest_entry_count(table_beyond), 0u);
  // A GUID index beyond the table, or one whose offset overflows, gives no GUID.
  std::string far = m;
  far[56 + 24] = '\x7F';
  EXPECT_EQ(read_manifest_entries(far)[0].chunk, std::nullopt);
  std::string wrap = m;
  for (int i = 0; i < 8; ++i) wrap[0x30 + i] = '\xFF';
  EXPECT_EQ(read_manifest_entries(wrap)[2].chunk, std::nullopt);
}
