/*
 * Opens asset indexes on small game folders written to a scratch directory and checks what can be
 * read, which cache file appears and when the Oodle library is let go. write_game builds the usual
 * folder, and open_asset_index then takes it with a cache directory and a library loader. stamp
 * and same tell whether a cache file was rewritten between two opens, and loaded asks the system
 * whether a library is still in the process. Most tests use the real loader; the last one uses a
 * fake that counts open libraries. The order of steps matters, since later opens depend on the
 * files left by earlier ones.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

#include "asset_files.hpp"
#include "fake_dynamic_library.hpp"
#include "printers.hpp"
#include "support/dds_writer.hpp"
#include "support/game_data_tree.hpp"
#include "support/temp_dir.hpp"
#include "vnk/assets/index.hpp"
#include "vnk/assets/read.hpp"
#include "vnk/core/files.hpp"
#include "vnk/platform/dynamic_library.hpp"

using namespace vnk;
using namespace vnk::assets;
using vnk::test::ScratchDir;
namespace t = vnk::test;

namespace {

// All 256 pixel bytes have the value of shade, so files made with different shades differ and a
// mixed-up read shows in a plain comparison.
std::string head_dds(std::uint8_t shade) {
  t::DdsSpec s{8, 8, "", 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, std::string(8 * 8 * 4, static_cast<char>(shade))};
  return t::dds_file(s);
}

const platform::DynamicLibrary& system_libs() { return platform::system_dynamic_library(); }

// A game folder with the test Oodle library and a face, a crest and an Oodle-coded file.
fs::path write_game(const ScratchDir& dir, std::string_view name = "game") {
  fs::path game = dir / std::string(name);
  t::install_test_oodle(game);
  t::GameDataSpec spec;
  // Only a light crest is written and the two numbers differ, so the tests can ask for a dark
  // crest, a head 7 or a crest 8 that does not exist.
  spec.files = {{"data/ui/imgAssets/heads/p1234.dds", head_dds(10)},
                {"data/ui/imgAssets/crest/light/l7.dds", head_dds(20)}};
  t::write_game_data(game, spec);
  return game;
}

// A file's identity and last write time: equal while nobody writes the file anew.
struct Stamp {
  std::uint64_t id;
  std::uint64_t mtime;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};
std::optional<Stamp> stamp(const fs::path& p) {
#ifdef _WIN32
  // Asks for the attributes only and shares everything, so looking at the file does not get in the
  // way of others that have it open.
  HANDLE h = ::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  // The result is kept so that the handle is closed before either return.
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  // Both numbers come as 32-bit halves, and the high one is widened before it is shifted.
  return Stamp{(std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
               (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime};
#else
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds become one number; whole seconds alone would miss a file rewritten
  // within the same second.
  return Stamp{st.st_ino, static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                              static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
#endif
}
// A missing file equals nothing, not even another missing file.
bool same(const std::optional<Stamp>& a, const std::optional<Stamp>& b) { return a && b && *a == *b; }

// Whether the process has the library loaded.
bool loaded(const fs::path& lib) {
#ifdef _WIN32
  return ::GetModuleHandleW(lib.c_str()) != nullptr;
#else
  // RTLD_NOLOAD gives a handle only if the library is already loaded, but it still adds a
  // reference. Without the dlclose the check itself would keep the library in the process.
  void* h = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
#endif
}

}  // namespace

TEST(AssetIndex, SyntheticTreeEndToEnd) {
  ScratchDir dir;
  fs::path game = write_game(dir);
  auto index = open_asset_index(game, dir / "cache", system_libs());
  ASSERT_TRUE(index) << asset_error_text(index.error());
  EXPECT_EQ(index->index_mode, IndexMode::Game);
  EXPECT_EQ(index->entries.size(), 2u);
  // Backslashes and other capitals than in the stored path must find the same file.
  EXPECT_EQ(read_asset(*index, "DATA\\ui\\imgassets\\heads\\P1234.dds"), head_dds(10));
  EXPECT_TRUE(read_head_png(*index, 1234));
  EXPECT_TRUE(read_crest_png(*index, 7));  // no dark crest: the light one
  EXPECT_FALSE(read_crest_png(*index, 8));
  // 7 exists as a crest only, and heads are looked up under a path of their own.
  EXPECT_FALSE(read_head_png(*index, 7));
}

TEST(AssetIndex, CacheFileReusedUntilTheDataChanges) {
  ScratchDir dir;
  fs::path game = write_game(dir);
  const fs::path cache = dir / "cache" / "vnk_assets_v1_game.bin";
  ASSERT_TRUE(open_asset_index(game, dir / "cache", system_libs()));
  auto first = stamp(cache);
  ASSERT_TRUE(first);
  {
    // The inner scope ends this index, and with it the hold on the library, before the file is
    // deleted further down.
    auto again = open_asset_index(game, dir / "cache", system_libs());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->entries.size(), 2u);
    EXPECT_TRUE(same(stamp(cache), first));  // read, not written
  }

  // A patched globals.toc: the next open scans again and replaces the file.
  ASSERT_TRUE(core::create_dirs(game / "Patch" / "Win32"));
  // The toc is empty, so no asset changes; that the file is now there is enough to make the cache
  // outdated.
  ASSERT_TRUE(core::write_file(game / "Patch" / "Win32" / "globals.toc", t::binary_toc({}, {})));
  ASSERT_TRUE(open_asset_index(game, dir / "cache", system_libs()));
  EXPECT_FALSE(same(stamp(cache), first));
  EXPECT_FALSE(fs::exists(dir / "cache" / "vnk_assets_v1_moddata.bin"));

  // Without the Oodle library (no index holds it any more) nothing opens, a valid cache or not.
  fs::remove(game / "oo2core_9_win64.dll");
  // The cache file from the open before is still in place, so this shows that the library is
  // required even when no scan would be.
  auto none = open_asset_index(game, dir / "cache", system_libs());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), AssetError::oodle_load(game / "oo2core_9_win64.dll", "file không tồn tại"));
}

TEST(AssetIndex, ModDataAndItsSilentFallback) {
  ScratchDir dir;
  fs::path game = write_game(dir);
  t::GameDataSpec mods;
  // The mod tree gets a seed of its own, apart from the default one used for the game's data.
  mods.guid_seed = 700;
  mods.files = {{"data/ui/imgAssets/heads/p99.dds", head_dds(99)}};
  t::write_game_data(game / "FIFAModData", mods);  // FIFAModData/Data/layout.toc only
  auto index = open_asset_index(game, dir / "cache", system_libs());
  ASSERT_TRUE(index) << asset_error_text(index.error());
  EXPECT_EQ(index->index_mode, IndexMode::ModData);
  EXPECT_EQ(read_asset(*index, "data/ui/imgAssets/heads/p99.dds"), head_dds(99));
  EXPECT_TRUE(fs::exists(dir / "cache" / "vnk_assets_v1_moddata.bin"));

  // A broken mod data tree: the game's own index, and only its cache file.
  fs::path game2 = write_game(dir, "game2");
  ASSERT_TRUE(core::create_dirs(game2 / "FIFAModData" / "Patch"));
  ASSERT_TRUE(core::write_file(game2 / "FIFAModData" / "Patch" / "layout.toc", "broken"));
  // A separate cache directory, because the first half has already left a moddata file in the
  // other one and the last check would find it.
  auto fallback = open_asset_index(game2, dir / "cache2", system_libs());
  ASSERT_TRUE(fallback) << asset_error_text(fallback.error());
  EXPECT_EQ(fallback->index_mode, IndexMode::Game);
  EXPECT_TRUE(fs::exists(dir / "cache2" / "vnk_assets_v1_game.bin"));
  EXPECT_FALSE(fs::exists(dir / "cache2" / "vnk_assets_v1_moddata.bin"));
}

TEST(AssetIndex, NoLegacyRecordsWriteNoCache) {
  ScratchDir dir;
  fs::path game = dir / "game";
  t::install_test_oodle(game);
  // The tree is well formed but lists no files, so the scan itself works and the error comes from
  // finding no legacy records.
  t::write_game_data(game, t::GameDataSpec{});
  auto index = open_asset_index(game, dir / "cache", system_libs());
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error(), AssetError::no_legacy_manifest());
  EXPECT_FALSE(fs::exists(dir / "cache" / "vnk_assets_v1_game.bin"));
}

TEST(AssetIndex, OodleLibraryLoading) {
  ScratchDir dir;
  fs::path game = write_game(dir);
  const fs::path lib = game / "oo2core_9_win64.dll";
  const std::string prefix = "không tìm thấy hoặc không nạp được oo2core_9_win64.dll tại " + lib.string() + ": ";

  // The file exists but is no library, so the failure comes from loading it and not from the check
  // that it is there.
  ASSERT_TRUE(core::write_file(lib, "MZ this is a Windows library"));
  auto text = open_asset_index(game, dir / "cache", system_libs());
  ASSERT_FALSE(text);
  // Only the start is compared, because the error number that follows depends on the system.
  EXPECT_TRUE(asset_error_text(text.error()).starts_with(prefix + "LoadLibraryW lỗi mã Windows ")) << asset_error_text(text.error());

  // This library loads but lacks the function. overwrite_existing is needed because the text file
  // from the step before has the same name.
  fs::copy_file(t::test_oodle_library().parent_path() / "oodle_missing_export.dll", lib, fs::copy_options::overwrite_existing);
  auto missing = open_asset_index(game, dir / "cache", system_libs());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(asset_error_text(missing.error()).starts_with(prefix + "không tìm thấy hàm OodleLZ_Decompress (mã lỗi "));

  // The library stays loaded while the index lives, and goes with it.
  t::install_test_oodle(game);
  {
    auto index = open_asset_index(game, dir / "cache", system_libs());
    ASSERT_TRUE(index);
    EXPECT_TRUE(loaded(lib));
  }
  EXPECT_FALSE(loaded(lib));
}

TEST(AssetIndex, LibraryReleasedOnEveryFailure) {
  ScratchDir dir;
  fs::path game = dir / "game";
  ASSERT_TRUE(core::create_dirs(game));
  // The file has to be on disk even with a fake loader, since a missing one is reported with an
  // error of its own.
  ASSERT_TRUE(core::write_file(game / "oo2core_9_win64.dll", "x"));
  platform::FakeDynamicLibrary libs;
  // Any function address will do as the symbol: the folder holds no game data, so there is nothing
  // to decode with it.
  libs.libraries[game / "oo2core_9_win64.dll"].symbols["OodleLZ_Decompress"] = reinterpret_cast<void*>(&asset_key);
  auto broken = open_asset_index(game, dir / "cache", libs);  // no data at all
  EXPECT_EQ(broken.error(), AssetError::invalid_game_dir(game));
  // The library was opened before the data was found missing, so a count of 0 means that the
  // failed open closed it again.
  EXPECT_EQ(*libs.open, 0);
  // The library can still be loaded but no longer has the function, which is the second way to
  // fail after loading.
  libs.libraries.begin()->second.symbols.clear();
  auto missing = open_asset_index(game, dir / "cache", libs);
  EXPECT_EQ(missing.error().detail, "không tìm thấy hàm OodleLZ_Decompress (mã lỗi 127)");
  EXPECT_EQ(*libs.open, 0);
  // With no library registered the load itself fails. The fake gives fixed error numbers, so these
  // texts can be compared in full.
  libs.libraries.clear();
  EXPECT_EQ(open_asset_index(game, dir / "cache", libs).error().detail, "LoadLibraryW lỗi mã Windows 126");
}
