// Faces and crests through the real program's loopback host, over a synthetic FC 27 install.
#include <gtest/gtest.h>

#include "dds.hpp"
#include "support/dds_writer.hpp"
#include "support/game_data_tree.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "support/loopback_program.hpp"
#include "support/png_pixels.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
namespace fs = std::filesystem;

namespace image_program_test {

// The built program itself, run as a separate process; the tests reach it over HTTP and see the
// files it leaves behind.
const fs::path kExe = fs::path(VNK_BINARY_DIR) / "app" / "vantora";

std::string face_dds() { return test::dds_file({16, 8, "DXT5", 0, 0, {}, false, test::bc3_gradient_blocks(16, 8)}); }
// The length is given because the block holds zero bytes, the first of them at its very start;
// without it the string would end there.
std::string crest_dds() { return test::dds_file({4, 4, "DXT1", 0, 0, {}, false, std::string("\x00\xF8\x1F\x00\x1B\x1B\x1B\x1B", 8)}); }


// The install: FC27.exe, the data tree, the test Oodle library, and the registry file naming it.
fs::path write_install(const fs::path& root) {
  // Returns the game folder, so a test can change the install afterwards: one adds a patch while
  // the program runs, another breaks the data tree before it starts.
  const fs::path game = root / "EA SPORTS FC 27";
  test::write_game_install(game, test::GameInstallTree{});
  test::install_test_oodle(game);
  test::GameDataSpec spec;
  // The numbers in the file names are those of the requests: p201.dds answers /vnk/face/201 and
  // l5.dds answers /vnk/crest/5.
  spec.files = {{"data/ui/imgAssets/heads/p201.dds", face_dds()}, {"data/ui/imgAssets/crest/light/l5.dds", crest_dds()}};
  test::write_game_data(game, spec);
  test::write_bytes(root / "registry.json",
                    test::registry_file_json({{"HKEY_LOCAL_MACHINE\\SOFTWARE\\EA Sports\\EA SPORTS FC 27",
                                               {{"Install Dir", game.string()}}}}));
  return game;
}

TEST(ImageProgram, FacesAndCrestsOverTheLoopbackHost) {
  fixtures::ScopedAppFolders env;
  const fs::path game = write_install(env.root() / "machine");
  // The registry file leads the program to the synthetic install, so the test does not depend on a
  // game on the machine that runs it.
  test::LoopbackProgram p(kExe, env.root(), {{"VNK_PACK", ""}, {"VNK_REGISTRY_FILE", (env.root() / "machine" / "registry.json").string()}});
  ASSERT_TRUE(p.started()) << p.address();
  httplib::Client c("127.0.0.1", p.port());

  auto face = c.Get("/vnk/face/201");
  ASSERT_TRUE(face);
  ASSERT_EQ(face->status, 200);
  EXPECT_EQ(face->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(face->get_header_value("Cache-Control"), "max-age=86400");
  EXPECT_EQ(face->get_header_value("Access-Control-Allow-Origin"), "*");
  // Compares decoded pixels and not the PNG bytes, so the test does not depend on how the encoder
  // packs them.
  EXPECT_EQ(test::rgba_of_png(face->body), assets::decode_dds(face_dds())->pixels);
  auto crest = c.Get("/vnk/crest/5.png");
  ASSERT_TRUE(crest);
  EXPECT_EQ(crest->status, 200);
  EXPECT_EQ(test::rgba_of_png(crest->body), assets::decode_dds(crest_dds())->pixels);
  // A picture that cannot be found is a plain 404 with an empty body.
  for (const char* missing : {"/vnk/face/202", "/vnk/face/12.PNG"}) {
    auto r = c.Get(missing);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << missing;
    EXPECT_TRUE(r->body.empty()) << missing;
  }

  // The second request is the cached file of this data state.
  const fs::path images = env.root() / "vn.vantora.app" / "anh_game";
  // There is one folder per state of the game data, and after these requests there has been a
  // single state.
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(images)) folders.push_back(e.path());
  ASSERT_EQ(folders.size(), 1u);
  // Text that is no picture takes the place of the cached face. Getting it back word for word
  // shows that the answer comes from the file and that the picture is not made again.
  ASSERT_TRUE(core::write_file(folders[0] / "f201.png", "cached"));
  EXPECT_EQ(c.Get("/vnk/face/201")->body, "cached");

  // A patch makes a new folder and removes the old one.
  test::write_bytes(game / "Patch" / "layout.toc", test::layout_toc({{9, "win32/patch"}}));
  // The layout file added to the running game's install changes the data state. The real pixels
  // return, so the planted "cached" text is no longer used.
  EXPECT_EQ(test::rgba_of_png(c.Get("/vnk/face/201")->body), assets::decode_dds(face_dds())->pixels);
  EXPECT_FALSE(fs::exists(folders[0]));
  EXPECT_EQ(std::distance(fs::directory_iterator(images), fs::directory_iterator()), 1);
  // The two 404 answers above are ordinary misses and must not create the error log.
  EXPECT_FALSE(fs::exists(env.root() / "vn.vantora.app" / "nhat_ky_loi.txt"));
  p.call("exit_app");
}

// A small minimum stack setting leaves the image work its stack: the request is answered and
// the program goes on.
TEST(ImageProgram, ASmallStackSettingStillAnswersImages) {
  fixtures::ScopedAppFolders env;
  write_install(env.root() / "machine");
  test::LoopbackProgram p(kExe, env.root(),
                          {{"VNK_PACK", ""},
                           {"VNK_MIN_STACK", "65536"},
                           {"VNK_REGISTRY_FILE", (env.root() / "machine" / "registry.json").string()}});
  ASSERT_TRUE(p.started()) << p.address();
  httplib::Client c("127.0.0.1", p.port());
  auto face = c.Get("/vnk/face/201");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->status, 200);
  EXPECT_EQ(test::rgba_of_png(face->body), assets::decode_dds(face_dds())->pixels);
  // A stack overflow would end the whole process, so a further call and the exit code 0 below show
  // that it lived through the image work.
  EXPECT_EQ(p.call("get_settings").status, 200);
  p.call("exit_app");
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(ImageProgram, ABrokenDataTreeLogsOneLine) {
  fixtures::ScopedAppFolders env;
  const fs::path game = write_install(env.root() / "machine");
  // Nine bytes stand in for the table of contents, the length that the logged message has to name.
  // They are written before the program starts, so its first look at the data fails.
  test::write_bytes(game / "Data" / "Win32" / "globals.toc", "not a toc");
  test::LoopbackProgram p(kExe, env.root(), {{"VNK_PACK", ""}, {"VNK_REGISTRY_FILE", (env.root() / "machine" / "registry.json").string()}});
  ASSERT_TRUE(p.started()) << p.address();
  httplib::Client c("127.0.0.1", p.port());
  // Three requests, faces and a crest, run into the same broken tree: each gets its 404, but the
  // failure is logged once and not once per request.
  for (const char* path : {"/vnk/face/201", "/vnk/crest/5", "/vnk/face/201"}) EXPECT_EQ(c.Get(path)->status, 404);
  auto log = core::read_file(env.root() / "vn.vantora.app" / "nhat_ky_loi.txt");
  ASSERT_TRUE(log);
  EXPECT_EQ(std::count(log->begin(), log->end(), '\n'), 1);
  EXPECT_NE(log->find("Không đọc được ảnh từ thư mục game " + game.string() +
                      ": lỗi phân tích dữ liệu Frostbite (BinaryToc): file quá ngắn (9 byte)"),
            std::string::npos)
      << *log;
  p.call("exit_app");
}

}  // namespace image_program_test
