/*
 * Checks the service that answers face and crest requests with PNGs made from the game's data
 * archives and kept in a cache folder on disk. Fixture tests build a small game tree in a scratch
 * folder, send paths through the service and compare status, body and cache files. The cache
 * subfolder is named by a fingerprint of the game data, so a test moves the service to a new state
 * by changing game files. The service is made on first use and reads the fixture's members through
 * callbacks, so what it takes at construction must be set before the first request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "dds.hpp"
#include "fake_dynamic_library.hpp"
#include "images/image_service.hpp"
#include "support/dds_writer.hpp"
#include "support/game_data_tree.hpp"
#include "support/png_pixels.hpp"
#include "support/temp_dir.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using namespace vnk::app;
namespace t = vnk::test;

namespace {

std::string face_dds() { return t::dds_file({8, 8, "DXT5", 0, 0, {}, false, t::bc3_gradient_blocks(8, 8)}); }
std::string crest_dds() {
  // 2 × 2 pixels at four bytes each give the 16 bytes passed here.
  return t::dds_file({2, 2, "DX10", 28, 0, {}, false, std::string("\x01\x02\x03\xFF\x04\x05\x06\xFF\x07\x08\x09\xFF\x0A\x0B\x0C\xFF", 16)});
}

// A face of 8 × 8 and a light-only crest.
void write_game(const fs::path& game) {
  t::install_test_oodle(game);
  t::GameDataSpec spec;
  spec.files = {{"data/ui/imgAssets/heads/p1234.dds", face_dds()}, {"data/ui/imgAssets/crest/light/l7.dds", crest_dds()}};
  t::write_game_data(game, spec);
}


void set_mtime(const fs::path& p, std::int64_t secs) {
  // Access and last-write time get the same whole second, with no nanoseconds.
  struct timespec ts[2] = {{secs, 0}, {secs, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

}  // namespace

// A service over a temporary game folder and app-data folder, counting searches and log lines.
class ImageServiceTest : public ::testing::Test {
 protected:
  // Made on the first call and kept until a test resets service_. The search callback reads
  // `installed` anew on each search, so a test may change it later, while `libraries` is handed
  // over here.
  ImageService& service() {
    if (!service_)
      service_ = std::make_unique<ImageService>(ImageServiceDeps{
          [this] {
            ++searches;
            return installed;
          },
          [this] { return root_ / "app"; },
          [this](std::string_view line) {
            // Requests may run on many threads at once, so the line list needs the lock.
            std::lock_guard l(log_m);
            log.emplace_back(line);
          },
          libraries});
    return *service_;
  }
  int serve(std::string_view path) { return service().serve(path).status; }
  fs::path images() const { return root_ / "app" / "anh_game"; }
  // Computed afresh on each call, so it moves as soon as a test changes the game files; a test
  // that needs the earlier folder must keep a copy.
  fs::path current() { return images() / data_fingerprint(game); }

  t::ScratchDir dir_;
  fs::path root_ = dir_.path();
  fs::path game = root_ / "FC 27";
  std::optional<fs::path> installed = game;
  std::atomic<int> searches{0};
  std::mutex log_m;
  std::vector<std::string> log;
  const platform::DynamicLibrary* libraries = &platform::system_dynamic_library();
  // Declared last and so destroyed first, while the log, the mutex and the scratch folder its
  // callbacks use still exist.
  std::unique_ptr<ImageService> service_;
};

TEST(ImagePaths, Parse) {
  using K = ImageKind;
  // Outer slashes, a query and repeated ".png" endings are dropped, but the match is
  // case-sensitive. Ids must fit 32 bits: 4294967295 passes, 4294967296 does not. Leading zeros
  // are fine in 012, yet the eleven digits of 00000000012 are refused although their value is 12.
  struct Case {
    const char* path;
    std::optional<ImageRequest> want;
  } cases[] = {
      {"/face/12", ImageRequest{K::Face, 12}},          {"/face/12.png", ImageRequest{K::Face, 12}},
      {"/face/12.png.png", ImageRequest{K::Face, 12}},  {"/face/012", ImageRequest{K::Face, 12}},
      {"/face/12/", ImageRequest{K::Face, 12}},         {"//crest/7//", ImageRequest{K::Crest, 7}},
      {"/face/12?r=1", ImageRequest{K::Face, 12}},      {"/face/4294967295", ImageRequest{K::Face, 4294967295u}},
      {"/face/0", ImageRequest{K::Face, 0}},            {"/Face/12", std::nullopt},
      {"/faces/12", std::nullopt},                      {"/face/", std::nullopt},
      {"/face", std::nullopt},                          {"/face/12/x", std::nullopt},
      {"/face//12", std::nullopt},                      {"/face/+12", std::nullopt},
      {"/face/-1", std::nullopt},                       {"/face/12.PNG", std::nullopt},
      {"/face/4294967296", std::nullopt},               {"/face/00000000012", std::nullopt},
      {"/face/.png", std::nullopt},                     {"/crest/1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_image_path(c.path), c.want) << c.path;
  EXPECT_EQ(image_file_name({K::Face, 12345}), "f12345.png");
  EXPECT_EQ(image_file_name({K::Crest, 241}), "c241.png");
}

TEST(ImagePaths, Fingerprint) {
  // The values are pinned because they name the cache folder: another hash would orphan the images
  // already made.
  EXPECT_EQ(data_fingerprint(std::array<vnk::core::FileStamp, 4>{}), "d1fba762150c532c");
  EXPECT_EQ(data_fingerprint(std::array<vnk::core::FileStamp, 4>{vnk::core::FileStamp{true, 123, 1700000000, 999}}),
            "12eb5c1f829dd88a");
}

TEST_F(ImageServiceTest, FacesAndCrestsFromTheGameData) {
  write_game(game);
  auto r = service().serve("/face/1234");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.headers, (shell::HeaderList{{"Content-Type", "image/png"},
                                          {"Cache-Control", "max-age=86400"},
                                          {"Access-Control-Allow-Origin", "*"}}));
  // Pixels are compared, not PNG bytes, so the test does not depend on how the encoder packs them.
  EXPECT_EQ(t::rgba_of_png(r.body), assets::decode_dds(face_dds())->pixels);
  EXPECT_EQ(core::read_file(current() / "f1234.png"), r.body);
  auto crest = service().serve("/crest/7.png");
  ASSERT_EQ(crest.status, 200);
  EXPECT_EQ(t::rgba_of_png(crest.body), assets::decode_dds(crest_dds())->pixels);
  auto bad = service().serve("/face/12.PNG");
  EXPECT_EQ(bad.status, 404);
  EXPECT_TRUE(bad.headers.empty() && bad.body.empty());
  // This failure is remembered, which the hand-made f1.png further down relies on.
  EXPECT_EQ(serve("/face/1"), 404);

  // Served from the cache folder once made, without the game's archives.
  fs::remove_all(game / "Data" / "Win32" / "superbundlelayout");
  // 01234 parses to id 1234 and so finds f1234.png.
  EXPECT_EQ(service().serve("/face/01234").body, r.body);
  // An id that failed stays missing in this state, even with a file put in by hand.
  ASSERT_TRUE(core::write_file(current() / "f1.png", r.body));
  EXPECT_EQ(serve("/face/1"), 404);
  EXPECT_EQ(serve("/crest/1234"), 404);  // a crest is not a face
  // A missing image or a bad path is an ordinary 404 and writes no log line.
  EXPECT_TRUE(log.empty());
}

TEST_F(ImageServiceTest, ANewDataStateStartsAgain) {
  write_game(game);
  ASSERT_EQ(serve("/face/1234"), 200);
  EXPECT_EQ(serve("/face/1"), 404);
  const fs::path old = current();
  ASSERT_TRUE(core::write_file(old / "f1.png", "x"));
  ASSERT_TRUE(core::create_dirs(images() / "stale_folder"));
  ASSERT_TRUE(core::write_file(images() / "plain_file", "kept"));
  ASSERT_TRUE(core::create_dirs(root_ / "outside"));
  ASSERT_TRUE(core::write_file(root_ / "outside" / "keep.png", "kept"));
  fs::create_directory_symlink(root_ / "outside", images() / "linked");

  // The mod data's own Patch layout is not part of the fingerprint.
  ASSERT_TRUE(core::create_dirs(game / "FIFAModData" / "Patch"));
  ASSERT_TRUE(core::write_file(game / "FIFAModData" / "Patch" / "layout.toc", "x"));
  ASSERT_EQ(serve("/face/1234"), 200);
  EXPECT_EQ(current(), old);

  // A patch: every other folder goes (not through links), the missing set starts empty.
  ASSERT_TRUE(core::create_dirs(game / "Patch"));
  ASSERT_TRUE(core::write_file(game / "Patch" / "layout.toc", t::layout_toc({{3, "win32/patch"}})));
  const fs::path now = current();
  ASSERT_NE(now, old);
  // Made before the new state's first request, so that request finds f1.png in place. Id 1 failed
  // in the old state, so serving it shows that the failure was forgotten.
  ASSERT_TRUE(core::create_dirs(now));
  ASSERT_TRUE(core::write_file(now / "f1.png", "by hand"));
  EXPECT_EQ(service().serve("/face/1").body, "by hand");
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(images() / "stale_folder"));
  EXPECT_EQ(core::read_file(images() / "plain_file"), "kept");
  EXPECT_TRUE(fs::is_symlink(images() / "linked"));
  EXPECT_EQ(core::read_file(root_ / "outside" / "keep.png"), "kept");
  EXPECT_EQ(serve("/face/1234"), 200);
  EXPECT_TRUE(fs::exists(now / "f1234.png"));
  // A change of the last-write second alone is a new state too.
  set_mtime(game / "Patch" / "layout.toc", 1700000000);
  EXPECT_NE(current(), now);
}

TEST_F(ImageServiceTest, CacheFolderLimitAtAStateChange) {
  write_game(game);
  // c9.png and the 1024 bytes of c1.png add up to the limit plus extra: exactly at the limit the
  // folder is kept, one byte over it is emptied.
  for (std::uint64_t extra : {0, 1}) {
    // The first request of a state measures the folder it finds.
    service_.reset();
    fs::remove_all(images());
    ASSERT_TRUE(core::create_dirs(current()));
    ASSERT_TRUE(core::write_file(current() / "c9.png", ""));
    fs::resize_file(current() / "c9.png", kImageCacheLimit - 1024 + extra);
    ASSERT_TRUE(core::write_file(current() / "c1.png", std::string(1024, 'c')));
    // If a subfolder counted, the round with extra 0 would already pass the limit.
    ASSERT_TRUE(core::create_dirs(current() / "folder_not_counted"));
    ASSERT_EQ(serve("/face/1234"), 200);
    EXPECT_EQ(fs::exists(current() / "c9.png"), extra == 0) << extra;
    EXPECT_TRUE(fs::exists(current() / "f1234.png"));
  }
}

TEST_F(ImageServiceTest, ABrokenTreeLogsOnce) {
  write_game(game);
  ASSERT_TRUE(core::write_file(game / "Data" / "layout.toc", "broken"));
  // The ids cycle through 1234, 1235 and 1236, so the single log line belongs to the data state
  // and not to one id.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(serve("/face/" + std::to_string(1234 + i % 3)), 404);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Không đọc được ảnh từ thư mục game " + game.string() +
                                 ": lỗi phân tích dữ liệu Frostbite (DbObject"))
      << log[0];
}

TEST_F(ImageServiceTest, NoGameFolderYet) {
  installed.reset();
  EXPECT_EQ(serve("/face/1234"), 404);
  EXPECT_EQ(serve("/nothing"), 404);  // the search comes before the path is looked at
  // While no folder is found, each request searches again.
  EXPECT_EQ(searches, 2);
  write_game(game);
  installed = game;
  EXPECT_EQ(serve("/face/1234"), 200);
  EXPECT_EQ(serve("/face/1234"), 200);
  // The third search found the folder; the request after it reused that result.
  EXPECT_EQ(searches, 3);
  EXPECT_FALSE(fs::exists(images() / "x"));
}

TEST_F(ImageServiceTest, ParallelColdRequestsBuildOnce) {
  write_game(game);
  platform::FakeDynamicLibrary fake;
  auto real = platform::system_dynamic_library().load(t::test_oodle_library());
  ASSERT_TRUE(real);
  // The fake hands out the real function, so decompression works while loads and open handles are
  // counted. `real` must stay alive as long as that pointer is used.
  fake.libraries[game / "oo2core_9_win64.dll"].symbols["OodleLZ_Decompress"] = *(*real)->symbol("OodleLZ_Decompress");
  libraries = &fake;
  service();  // made before the threads share it
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  // Odd threads ask for the face and even ones for the crest, 32 each.
  for (int i = 0; i < 64; ++i)
    threads.emplace_back([&, i] { ok += serve(i % 2 ? "/face/1234" : "/crest/7") == 200; });
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, 64);
  EXPECT_EQ(fake.loads, 1);
  // The service must go before `fake`, a local that would otherwise die first.
  service_.reset();
  EXPECT_EQ(*fake.open, 0);  // released with the index
}

TEST_F(ImageServiceTest, ALinkInPlaceOfTheCacheFolderIsNotFollowed) {
  write_game(game);
  ASSERT_TRUE(core::create_dirs(root_ / "outside"));
  ASSERT_TRUE(core::write_file(root_ / "outside" / "f1234.png", "not ours"));
  ASSERT_TRUE(core::create_dirs(images()));
  // The link carries the exact name of the folder the service will use, and its target holds a
  // file that would be served if the link were followed.
  fs::create_directory_symlink(root_ / "outside", current());
  auto r = service().serve("/face/1234");
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body, "not ours");
  EXPECT_FALSE(fs::is_symlink(current()));
  EXPECT_TRUE(fs::exists(current() / "f1234.png"));
  EXPECT_EQ(core::read_file(root_ / "outside" / "f1234.png"), "not ours");
}
