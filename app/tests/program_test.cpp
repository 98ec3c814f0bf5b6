// Starts the real program with the loopback host and drives it over HTTP.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/loopback_program.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"

using namespace vnk;

namespace program_test {

const std::filesystem::path kExe = std::filesystem::path(VNK_BINARY_DIR) / "app" / "vantora";

// A bare POST gets 403 while p.call is answered by the same running program, so the host tells the
// two kinds of request apart.
TEST(Program, SettingsOverTheLoopbackHost) {
  fixtures::ScopedAppFolders env;
  test::LoopbackProgram p(kExe, env.root(), {{"VNK_PACK", ""}});
  ASSERT_TRUE(p.started()) << p.address();

  httplib::Client c("127.0.0.1", p.port());
  auto refused = c.Post("/ipc/get_settings", "{}", "application/json");
  // An httplib result is false only when no response came back, so a 403 passes here and is
  // checked next.
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  auto got = p.call("get_settings");
  EXPECT_EQ(core::parse_json_strict(got.body)->at("theme"), "system");

  auto set = p.call("set_settings", R"({"settings":{"theme":"dark","watch_saves":false}})");
  EXPECT_EQ(set.status, 200) << set.body;
  // Reading the file itself, not asking get_settings again, proves the change reached the disk by
  // the time the answer came.
  auto file = core::read_file(env.root() / "vn.vantora.app" / "settings.json");
  ASSERT_TRUE(file);
  auto saved = core::parse_json_strict(*file);
  EXPECT_EQ(saved->at("theme"), "dark");
  EXPECT_EQ(saved->at("watch_saves"), false);

  EXPECT_EQ(p.call("get_update_status").body, "null");
  // The page gets its answer, then the program ends.
  auto exit = p.call("exit_app");
  EXPECT_EQ(exit.status, 200);
  EXPECT_EQ(exit.body, "null");
  EXPECT_EQ(p.wait_exit(), 0);
}

// Everything is put in place before the program starts, because the cleanup under test belongs to
// the start.
TEST(Program, AStartRemovesWhatWritesCutShortLeftBehind) {
  fixtures::ScopedAppFolders env;
  const std::filesystem::path dir = env.root() / "vn.vantora.app";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(core::write_file(dir / "settings.json", R"({"theme":"dark"})"));
  // What a kill during a write of the settings or the pack registry leaves.
  for (const char* left : {"settings.json.tmp.AbC123", "settings.json.tmp.x0Y9z8", "packs.json.tmp.QwErTy"})
    ASSERT_TRUE(core::write_file(dir / left, "{\"cut"));
  // Names of other files, and a link under such a name, stay.
  ASSERT_TRUE(core::write_file(dir / "notes.json.tmp.AbC123", "mine"));
  // The target lies outside the cleaned folder, so its content shows whether a removal or write
  // went through the link.
  ASSERT_TRUE(core::write_file(env.root() / "target", "kept"));
  std::filesystem::create_symlink(env.root() / "target", dir / "settings.json.tmp.LinkAa");

  test::LoopbackProgram p(kExe, env.root(), {{"VNK_PACK", ""}});
  ASSERT_TRUE(p.started()) << p.address();
  // This answer comes before the folder is listed, so the cleanup must be done once requests are
  // served. "dark" also shows that settings.json itself was kept and read.
  EXPECT_EQ(core::parse_json_strict(p.call("get_settings").body)->at("theme"), "dark");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  for (const char* left : {"settings.json.tmp.AbC123", "settings.json.tmp.x0Y9z8", "packs.json.tmp.QwErTy"})
    EXPECT_EQ(std::count(names.begin(), names.end(), left), 0) << left;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "settings.json.tmp.LinkAa"));
  EXPECT_EQ(core::read_file(dir / "notes.json.tmp.AbC123").value_or(""), "mine");
  EXPECT_EQ(core::read_file(env.root() / "target").value_or(""), "kept");
  p.call("exit_app");
  EXPECT_EQ(p.wait_exit(), 0);
}

// Both programs share one root, and the first is still running when the second starts. The second
// must not come up as a host, yet its exit code is 0, so handing over counts as success. Locals
// are destroyed in reverse order, so both program objects go before the folders they use.
TEST(Program, SecondStartHandsOverAndEnds) {
  fixtures::ScopedAppFolders env;
  test::LoopbackProgram first(kExe, env.root(), {{"VNK_PACK", ""}});
  ASSERT_TRUE(first.started());
  test::LoopbackProgram second(kExe, env.root(), {{"VNK_PACK", ""}});
  EXPECT_FALSE(second.started());
  EXPECT_EQ(second.wait_exit(), 0);
}

}  // namespace program_test
