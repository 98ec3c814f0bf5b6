// The live reader and the live watcher against a running program: the fake_game fixture,
// started as "fc27.exe" from a temporary folder, so that the process list and the memory
// maps both name the game.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app_parts.hpp"
#include "live.hpp"
#include "support/game_layout.hpp"
#include "vnk/platform/process_list.hpp"
#include "watchers.hpp"

extern char** environ;

using namespace vnk;
using namespace vnk::app;

namespace fake_game_app_test {

namespace fs = std::filesystem;

// The fixture, talked to through its standard input and output.
class RunningGame {
 public:
  explicit RunningGame(const fs::path& exe) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = exe.string();
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~RunningGame() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
  }
  std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }
  // The next line the fixture prints.
  std::string line() {
    char buf[256];
    if (!from_ || !std::fgets(buf, sizeof buf, from_)) return {};
    std::string s(buf);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Sends a command and waits for its "ok".
  bool command(const std::string& c) {
    std::fprintf(to_, "%s\n", c.c_str());
    std::fflush(to_);
    return line() == "ok";
  }
  // Sends "exit" and waits for the process to end.
  bool exit() {
    std::fprintf(to_, "exit\n");
    std::fflush(to_);
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return ended;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// The machine's own process list, narrowed to one process: other "fc27.exe" fixtures that
// run meanwhile on the same machine are not this test's game.
class OnlyProcess final : public platform::ProcessList {
 public:
  explicit OnlyProcess(std::uint32_t pid) : pid_(pid) {}
  std::vector<platform::ProcessEntry> processes() const override {
    auto all = platform::system_process_list().processes();
    std::erase_if(all, [&](const platform::ProcessEntry& e) { return e.pid != pid_; });
    return all;
  }

 private:
  std::uint32_t pid_;
};

TEST(FakeGame, ReadAndWatchedThroughItsOwnMemory) {
  fixtures::AppParts parts;
  const fs::path exe = parts.dir.path() / "fc27.exe";
  fs::copy_file(fs::path(VNK_BINARY_DIR) / "tests" / "support" / "fake_game", exe);
  RunningGame game(exe);
  ASSERT_EQ(game.line(), test::kFakeGameReady);

  const platform::Machine real = platform::system_machine();
  const OnlyProcess only_the_game(game.pid());
  const platform::Machine system{real.registry, only_the_game, real.drives, real.disk_space, real.links,
                                 real.file_times, real.environment, real.os_version, real.programs,
                                 real.clock, real.memory};
  App app{parts.state, parts.shell, Services{&platform::system_command_starter(), &system}};
  EXPECT_EQ(read_live_data(parts.state.live_reader, system), test::fake_game_career());
  {
    std::lock_guard l(parts.state.live_reader.lock);
    ASSERT_TRUE(parts.state.live_reader.link.has_value());
    EXPECT_EQ(parts.state.live_reader.link->process.pid(), game.pid());
  }

  LiveWatch watch;
  const auto events = [&] {
    live_watch_step(watch, app);
    std::vector<std::string> out;
    for (const auto& e : parts.shell.events) out.push_back(e.payload);
    parts.shell.events.clear();
    return out;
  };
  using Payloads = std::vector<std::string>;
  EXPECT_EQ(events(), Payloads{R"({"date":"2026-08-01","live":true})"});
  EXPECT_EQ(events(), Payloads{});
  ASSERT_TRUE(game.command("goal"));
  EXPECT_EQ(events(), Payloads{R"({"date":"2026-08-01","live":true})"});
  ASSERT_TRUE(game.command("date 2026 8 2"));
  EXPECT_EQ(events(), Payloads{R"({"date":"2026-08-02","live":true})"});
  ASSERT_TRUE(game.exit());
  EXPECT_EQ(events(), Payloads{R"({"live":false})"});
  std::lock_guard l(parts.state.live_reader.lock);
  EXPECT_FALSE(parts.state.live_reader.link.has_value());
}

}  // namespace fake_game_app_test
