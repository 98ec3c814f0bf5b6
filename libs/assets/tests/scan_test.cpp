/*
 * Builds small game folders on disk, runs the scan over them and checks the entries, cas paths and
 * error texts that come back. The whole-tree tests fill a GameDataSpec, write it with
 * write_game_data, call scan and then, in the successful cases, read files back through an
 * AssetIndex, so that a wrong offset or path id shows up in the bytes. The last three tests call
 * single helpers directly: registering one entry, deciding on a full scan, and checking and
 * resolving paths. Trees live in ScratchDir folders made for one test or one case, so no test
 * depends on another.
 */
#include <gtest/gtest.h>

#include "asset_files.hpp"
#include "printers.hpp"
#include "scan.hpp"
#include "support/game_data_tree.hpp"
#include "support/temp_dir.hpp"
#include "vnk/assets/read.hpp"
#include "vnk/core/files.hpp"

using namespace vnk::assets;
using vnk::test::ScratchDir;
namespace t = vnk::test;

namespace {

// Stops before the last digit of the cas number: adding "1.cas" gives cas_01.cas.
const std::string kFileCas = "Data/win32/superbundlelayout/fifa_installpackage_01/cas_0";

// Files differ in name, length and letter, so a mix-up shows in the bytes: file 0 is p100.dds with
// 30 times 'a', file 2 is p102.dds with 32 times 'c'. The exact numbers in
// ExactEntriesOfASyntheticTree rest on these lengths.
std::vector<t::GameFile> files(int n) {
  std::vector<t::GameFile> out;
  for (int i = 0; i < n; ++i)
    out.push_back({"data/ui/imgAssets/heads/p" + std::to_string(100 + i) + ".dds", std::string(30 + i, static_cast<char>('a' + i))});
  return out;
}

AssetResult<ScanResult> scan(const fs::path& root, std::optional<fs::path> root2 = std::nullopt) {
  return scan_game_data(GameRoots{root, root2}, nullptr);
}

// Reads every listed file back through an index made of the scan's result.
void expect_readable(const fs::path& root, const ScanResult& r, const std::vector<t::GameFile>& want) {
  AssetIndex index{GameRoots{root, std::nullopt}, r.cas_paths, r.entries};
  // Sorts the index's own list by key, whatever order the scan gave; the caller's result stays
  // unchanged.
  std::sort(index.entries.begin(), index.entries.end(), [](auto& a, auto& b) { return a.key < b.key; });
  for (const auto& f : want) EXPECT_EQ(read_asset(index, f.game_path), f.bytes) << f.game_path;
}

}  // namespace

TEST(Scan, ExactEntriesOfASyntheticTree) {
  ScratchDir dir;
  t::GameDataSpec spec;
  spec.files = files(3);
  spec.files_per_chunk = 2;
  spec.manifests = {t::BlockCoding::Zlib, t::BlockCoding::Zstd};
  t::write_game_data(dir.path(), spec);
  auto r = scan(dir.path());
  ASSERT_TRUE(r) << asset_error_text(r.error());
  // A chunk's size is the sum of its files' encoded sizes, each file being encoded by itself. With
  // two files per chunk, files 0 and 1 share chunk 0 and file 2 is alone in chunk 1.
  auto size = [](std::string plain) { return static_cast<std::uint32_t>(t::encode_blocks(plain, t::BlockCoding::Zstd).size()); };
  const auto& f = spec.files;
  const std::uint32_t chunk0 = size(f[0].bytes) + size(f[1].bytes), chunk1 = size(f[2].bytes);
  EXPECT_EQ(r->cas_paths, (std::vector<std::string>{kFileCas + "1.cas", kFileCas + "2.cas"}));
  // The fields run key, chunk offset, chunk size, four numbers from the manifest, cas path id.
  // File 1 follows the 30 bytes of file 0 in the same chunk, hence 30, 31 and id 0. File 2 opens
  // the next chunk, in cas_02.cas, hence 0, 32 and id 1. The comparison also covers the order of
  // the entries.
  EXPECT_EQ(r->entries, (std::vector<AssetEntry>{
                            {asset_key(f[0].game_path), 16, chunk0, 0, 0, 0, 30, 0},
                            {asset_key(f[2].game_path), 16, chunk1, 0, 0, 0, 32, 1},
                            {asset_key(f[1].game_path), 16, chunk0, 0, 0, 30, 31, 0},
                        }));
  expect_readable(dir.path(), *r, f);
}

// The cases put the chunks in different places and expect the same outcome: all 4 files listed and
// readable.
TEST(Scan, WhereTheChunksAreFound) {
  struct Case {
    const char* name;
    std::string chunk_toc;
    bool name_superbundle;
    std::string file_toc;
    bool patch;
  } cases[] = {
      {"a superbundle the collector names", "StoryInterstitialsSB", true, "", false},
      {"a toc only the full scan finds", "hidden", false, "", false},
      {"files found by the second chance", "globals", true, "later", false},
      {"everything in Patch", "globals", true, "", true},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    t::GameDataSpec spec;
    spec.files = files(4);
    spec.chunk_toc = c.chunk_toc;
    spec.name_superbundle = c.name_superbundle;
    spec.file_toc = c.file_toc;
    spec.patch = c.patch;
    spec.meta_coding = t::BlockCoding::Zlib;
    spec.extra_tocs = 3;
    t::write_game_data(dir.path(), spec);
    auto r = scan(dir.path());
    // A failed ASSERT leaves the test function, so the cases after it do not run; c.name tells
    // which one stopped it.
    ASSERT_TRUE(r) << c.name << ": " << asset_error_text(r.error());
    EXPECT_EQ(r->entries.size(), 4u) << c.name;
    expect_readable(dir.path(), *r, spec.files);
  }
}

TEST(Scan, PatchOverridesCatalogsAndCollectors) {
  ScratchDir dir;
  t::GameDataSpec data;
  data.files = files(2);
  data.file_bundle = "win32/old";
  t::write_game_data(dir.path(), data);
  // The Patch tree maps the same catalogs to its own bundles and has its own collectors, over a
  // manifest of another file.
  t::GameDataSpec patch;
  patch.patch = true;
  patch.guid_seed = 500;
  patch.files = {{"data/ui/imgAssets/crest/dark/l9.dds", "patched"}};
  // Written to a side folder first, so that only its Patch folder joins the tree and the Data
  // folder of the first write stays as it was.
  t::write_game_data(dir / "p", patch);
  fs::rename(dir / "p" / "Patch", dir / "Patch");
  auto r = scan(dir.path());
  ASSERT_TRUE(r) << asset_error_text(r.error());
  // The whole list is compared: one entry placed in a cas file under Data would add a second path
  // and fail here.
  EXPECT_EQ(r->cas_paths, std::vector<std::string>{"Patch/win32/superbundlelayout/fifa_installpackage_01/cas_01.cas"});
  expect_readable(dir.path(), *r, patch.files);
}

TEST(Scan, ModDataOverTheGameFolder) {
  ScratchDir dir;
  t::GameDataSpec game;
  game.files = files(1);
  t::write_game_data(dir.path(), game);
  // FIFAModData has only a Patch tree; Data/layout.toc comes from the game folder.
  t::GameDataSpec mods;
  mods.patch = true;
  mods.guid_seed = 900;
  mods.files = {{"data/ui/imgAssets/heads/p7.dds", "mod face"}};
  t::write_game_data(dir / "FIFAModData", mods);
  auto r = scan(dir / "FIFAModData", dir.path());
  ASSERT_TRUE(r) << asset_error_text(r.error());
  // expect_readable knows a single root only, so the index is built here with the same two roots
  // the scan was given.
  AssetIndex index{GameRoots{dir / "FIFAModData", dir.path()}, r->cas_paths, r->entries};
  EXPECT_EQ(read_asset(index, mods.files[0].game_path), "mod face");
  EXPECT_EQ(scan(dir / "nothing").error(), AssetError::invalid_game_dir(dir / "nothing"));
}

// The first record of a path decides, even when it cannot be placed. Five records go in: file 0,
// file 1 without a chunk, file 2, file 0 again with other bytes, file 1 again with a chunk. Two
// entries come out: file 0 with its first bytes, and file 2. The later record of file 1 does not
// bring it back.
TEST(Scan, DuplicateKeysAndUnplacedEntries) {
  ScratchDir dir;
  t::GameDataSpec spec;
  spec.files = files(3);
  spec.files[1].without_chunk = true;
  spec.files.push_back(spec.files[0]);  // the same path again, later in the manifest
  spec.files.back().bytes = "second";
  spec.files.push_back(spec.files[1]);  // a path whose first record had no chunk
  spec.files.back().without_chunk = false;
  t::write_game_data(dir.path(), spec);
  auto r = scan(dir.path());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->entries.size(), 2u);
  expect_readable(dir.path(), *r, {spec.files[0], spec.files[2]});
}

// What is out of reach decides the outcome: a bad chunk_toc leaves no manifest and fails the scan,
// while a bad file_toc or file_bundle gives a successful scan with no entries.
TEST(Scan, FilesTheScanDoesNotReach) {
  struct Case {
    const char* name;
    t::GameDataSpec spec;
    std::string want;  // error text, or "entries: N"
  } cases[] = {
      // GLOBALS.toc is globals.toc on the game's file system, read once already.
      {"a second spelling of globals.toc", [] { t::GameDataSpec s; s.file_toc = "GLOBALS"; return s; }(), "entries: 0"},
      {"a superbundle outside Win32", [] { t::GameDataSpec s; s.chunk_toc = "../escape"; return s; }(),
       asset_error_text(AssetError::no_legacy_manifest())},
      {"an install bundle outside the root", [] { t::GameDataSpec s; s.file_bundle = "../outside"; return s; }(), "entries: 0"},
      {"a manifest of the wrong length", [] { t::GameDataSpec s; s.manifest_size_delta = 1; return s; }(), ""},
  };
  for (auto& c : cases) {
    ScratchDir dir;
    // Set here for all cases, after each lambda has made the one change its case needs.
    c.spec.files = files(2);
    t::write_game_data(dir.path(), c.spec);
    auto r = scan(dir.path());
    std::string got = r ? "entries: " + std::to_string(r->entries.size()) : asset_error_text(r.error());
    // An empty want marks the wrong-length case: its message goes on with the lengths, so only the
    // beginning is compared.
    if (c.want.empty())
      EXPECT_TRUE(got.starts_with(block_error("sai độ dài sau giải nén: mong đợi "))) << c.name << ": " << got;
    else
      EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(Scan, RegisteringEntries) {
  // Catalog 5 leads to a usable bundle and 6 to one above the root; 9, asked for below, is not in
  // the map.
  CatalogMap catalogs{{5, "win32/b"}, {6, "../escape"}};
  CasPaths cas;
  ManifestEntry e{42, 1, 2, 3, 4, std::nullopt};
  auto a = register_chunk_asset(catalogs, cas, e, ChunkLocation{5, 100, 200, 7, true});
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (AssetEntry{42, 100, 200, 1, 2, 3, 4, 0}));
  EXPECT_EQ(cas.paths, std::vector<std::string>{"Patch/win32/b/cas_07.cas"});
  // The cas number is padded to two digits, as in cas_07 above, but a longer one such as 123 is
  // kept whole.
  EXPECT_EQ(register_chunk_asset(catalogs, cas, e, ChunkLocation{5, 0, 0, 123, false})->cas_path_id, 1);
  EXPECT_EQ(cas.paths.back(), "Data/win32/b/cas_123.cas");
  // A file registered before gets its old id back instead of a second place in the list.
  EXPECT_EQ(register_chunk_asset(catalogs, cas, e, ChunkLocation{5, 0, 0, 7, true})->cas_path_id, 0);
  EXPECT_EQ(register_chunk_asset(catalogs, cas, e, ChunkLocation{9, 0, 0, 7, true}), std::nullopt);
  EXPECT_EQ(register_chunk_asset(catalogs, cas, e, ChunkLocation{6, 0, 0, 1, true}), std::nullopt);  // leaves the root

  while (cas.paths.size() < kMaxCasPaths) {
    // The id and the name both come from the current size, so the id goes in before push_back
    // lengthens the list; the other order would store ids one too high. The last id given is
    // 65,535, the largest a uint16_t holds.
    cas.ids.emplace("p" + std::to_string(cas.paths.size()), static_cast<std::uint16_t>(cas.paths.size()));
    cas.paths.push_back("p" + std::to_string(cas.paths.size()));
  }
  EXPECT_EQ(register_chunk_asset(catalogs, cas, e, ChunkLocation{5, 0, 0, 8, false}), std::nullopt);  // the 65,537th
  // A full list still answers for the paths it holds; only new ones are refused.
  EXPECT_EQ(register_chunk_asset(catalogs, cas, e, ChunkLocation{5, 0, 0, 7, true})->cas_path_id, 0);
}

// The story collector has its second field filled and asks for no full scan, although its GUID is
// never in the map. The plain one leaves that field empty, so the answer is true until its GUID is
// there.
TEST(Scan, FullScanNeed) {
  ChunkFileCollector story{"a", "StoryInterstitialsSB", t::test_guid(1)};
  ChunkFileCollector plain{"b", "", t::test_guid(2)};
  ChunkMap chunks;
  EXPECT_FALSE(collectors_need_full_scan({}, chunks));
  EXPECT_FALSE(collectors_need_full_scan({{"a", story}}, chunks));
  EXPECT_TRUE(collectors_need_full_scan({{"a", story}, {"b", plain}}, chunks));
  // An empty location is enough: what counts is that the GUID is present, not where it points.
  chunks.insert_or_assign(t::test_guid(2), ChunkLocation{});
  EXPECT_FALSE(collectors_need_full_scan({{"a", story}, {"b", plain}}, chunks));
}

TEST(Scan, PathsFromTheDataStayBelowTheRoots) {
  struct Case {
    const char* rel;
    bool safe;
  } cases[] = {
      {"Data/win32/a/cas_01.cas", true}, {"Data/..cas", true},        {"../x", false},     {"Data/../../x", false},
      {"Data\\..\\x", false},            {"/etc/passwd", false},     {"\\x", false},      {"C:/x", false},
      {"c:x", false},                    {std::string_view("a\0b", 3).data(), true},
  };
  // Backslashes count as separators and drive letters are refused, while dots within a name, as in
  // "..cas", are allowed.
  for (const auto& c : cases) EXPECT_EQ(is_safe_relative(c.rel), c.safe) << c.rel;
  // As a const char*, in the last case above, this text ends at its zero byte and is just "a". The
  // string_view keeps all three bytes, and the zero inside gets it refused.
  EXPECT_FALSE(is_safe_relative(std::string_view("a\0b", 3)));

  ScratchDir dir;
  ASSERT_TRUE(vnk::core::create_dirs(dir / "game" / "Data" / "win32"));
  ASSERT_TRUE(vnk::core::write_file(dir / "game" / "Data" / "win32" / "A.toc", "x"));
  // A real file just above the root, so the refusal of "../secret.toc" below cannot come from the
  // file being absent.
  ASSERT_TRUE(vnk::core::write_file(dir / "secret.toc", "x"));
  GameRoots roots{dir / "game", std::nullopt};
  const fs::path file = dir / "game" / "Data" / "win32" / "A.toc";
  // The file whatever the case of the name asked (on Windows, as asked: the system ignores case).
  auto is_file = [&](const std::optional<fs::path>& found) { return found && fs::equivalent(*found, file); };
  EXPECT_TRUE(is_file(resolve_game_file(roots, "Data/Win32/a.toc")));
  EXPECT_EQ(resolve_game_file(roots, "DATA/WIN32"), std::nullopt);  // a folder is no file
  EXPECT_EQ(resolve_game_file(roots, "../secret.toc"), std::nullopt);
  // The mods folder is never created, so the answer has to come from the second root.
  GameRoots two{dir / "mods", dir / "game"};
  EXPECT_TRUE(is_file(resolve_game_file(two, "data/win32/a.toc")));
}
