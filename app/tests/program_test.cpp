// Starts the real program with the loopback host and drives it over HTTP.
#include <gtest/gtest.h>

#include "support/loopback_program.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"

using namespace vnk;

namespace program_test {

const std::filesystem::path kExe = std::filesystem::path(VNK_BINARY_DIR) / "app" / "vantora";

TEST(Program, SettingsOverTheLoopbackHost) {
  fixtures::ScopedAppFolders env;
  test::LoopbackProgram p(kExe, env.root(), {{"VNK_PACK", ""}});
  ASSERT_TRUE(p.started()) << p.address();

  httplib::Client c("127.0.0.1", p.port());
  auto refused = c.Post("/ipc/get_settings", "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  auto got = p.call("get_settings");
  EXPECT_EQ(core::parse_json_strict(got.body)->at("theme"), "system");

  auto set = p.call("set_settings", R"({"settings":{"theme":"dark","watch_saves":false}})");
  EXPECT_EQ(set.status, 200) << set.body;
  auto file = core::read_file(env.root() / "vn.vantora.app" / "settings.json");
  ASSERT_TRUE(file);
  auto saved = core::parse_json_strict(*file);
  EXPECT_EQ(saved->at("theme"), "dark");
  EXPECT_EQ(saved->at("watch_saves"), false);

  EXPECT_EQ(p.call("get_update_status").body, "null");
  p.call("exit_app");
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(Program, SecondStartHandsOverAndEnds) {
  fixtures::ScopedAppFolders env;
  test::LoopbackProgram first(kExe, env.root(), {{"VNK_PACK", ""}});
  ASSERT_TRUE(first.started());
  test::LoopbackProgram second(kExe, env.root(), {{"VNK_PACK", ""}});
  EXPECT_FALSE(second.started());
  EXPECT_EQ(second.wait_exit(), 0);
}

}  // namespace program_test
