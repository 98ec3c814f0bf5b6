// Starts the real program with the loopback host and drives it over HTTP.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"

using namespace vnk;

namespace {

struct Program {
  pid_t pid = -1;
  FILE* out = nullptr;
  std::string address;

  explicit Program(const std::filesystem::path& local_app_data) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::setenv("VNK_SHELL", "http", 1);
      ::setenv("LOCALAPPDATA", local_app_data.c_str(), 1);
      ::unsetenv("VNK_PACK");
      std::string exe = std::string(VNK_BINARY_DIR) + "/app/vantora";
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    out = ::fdopen(fds[0], "r");
    char line[512];
    if (std::fgets(line, sizeof line, out)) address = line;
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
  }
  ~Program() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out) std::fclose(out);
  }
  int wait_exit() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int port() const { return std::stoi(address.substr(address.rfind(':') + 1)); }
  std::string token() const { return address.substr(address.find("token=") + 6); }
};

}  // namespace

TEST(Program, SettingsOverTheLoopbackHost) {
  fixtures::ScopedLocalAppData env;
  Program p(env.root());
  ASSERT_TRUE(p.address.starts_with("http://127.0.0.1:")) << p.address;
  httplib::Client c("127.0.0.1", p.port());
  httplib::Headers auth = {{"Cookie", "vnk_token=" + p.token()}};

  auto refused = c.Post("/ipc/get_settings", "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  auto got = c.Post("/ipc/get_settings", auth, "{}", "application/json");
  ASSERT_TRUE(got);
  EXPECT_EQ(core::parse_json_strict(got->body)->at("theme"), "system");

  auto set = c.Post("/ipc/set_settings", auth, R"({"settings":{"theme":"dark","watch_saves":false}})", "application/json");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, 200) << set->body;
  auto file = core::read_file(env.root() / "vn.vantora.app" / "settings.json");
  ASSERT_TRUE(file);
  auto saved = core::parse_json_strict(*file);
  EXPECT_EQ(saved->at("theme"), "dark");
  EXPECT_EQ(saved->at("watch_saves"), false);

  auto update = c.Post("/ipc/get_update_status", auth, "{}", "application/json");
  EXPECT_EQ(update->body, "null");

  auto bye = c.Post("/ipc/exit_app", auth, "{}", "application/json");
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(Program, SecondStartHandsOverAndEnds) {
  fixtures::ScopedLocalAppData env;
  Program first(env.root());
  ASSERT_FALSE(first.address.empty());
  Program second(env.root());
  EXPECT_TRUE(second.address.empty());
  EXPECT_EQ(second.wait_exit(), 0);
}
