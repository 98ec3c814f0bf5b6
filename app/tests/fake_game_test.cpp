// The live reader and the live watcher against a running program: the fake_game fixture,
// started as "fc27.exe" from a temporary folder, so that the process list and the memory
// maps both name the game.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include "app_parts.hpp"
#include "fake_timed_waiter.hpp"
#include "overlay/live.hpp"
#include "support/game_layout.hpp"
#include "vnk/platform/process_list.hpp"
#include "program/watchers.hpp"

extern char** environ;

using namespace vnk;
using namespace vnk::app;

namespace fake_game_app_test {

namespace fs = std::filesystem;

// The fixture, talked to through its standard input and output.
class RunningGame {
 public:
  explicit RunningGame(const fs::path& exe, std::vector<std::string> args = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = exe.string();
    std::vector<char*> argv{path.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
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
  // Kills the process and waits until it has ended.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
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

// The machine's process memory with each read counted, and handed first to `before_read`.
class WatchedMemory final : public platform::ProcessMemory {
 public:
  std::function<void(int)> before_read = [](int) {};  // given the read's number, from 1
  mutable std::atomic<int> reads{0};
  mutable std::atomic<std::uint64_t> bytes{0};

  std::unique_ptr<platform::ProcessReader> open(std::uint32_t pid) const override {
    auto inner = platform::system_process_memory().open(pid);
    if (!inner) return nullptr;
    return std::make_unique<Reader>(std::move(inner), *this);
  }

 private:
  class Reader final : public platform::ProcessReader {
   public:
    Reader(std::unique_ptr<platform::ProcessReader> inner, const WatchedMemory& m) : inner_(std::move(inner)), m_(m) {}
    std::uint32_t pid() const override { return inner_->pid(); }
    bool still_running() const override { return inner_->still_running(); }
    std::optional<std::vector<platform::ProcessModule>> modules() const override { return inner_->modules(); }
    bool read(std::uint64_t address, std::span<std::uint8_t> out) const override {
      m_.before_read(++m_.reads);
      m_.bytes += out.size();
      return inner_->read(address, out);
    }

   private:
    std::unique_ptr<platform::ProcessReader> inner_;
    const WatchedMemory& m_;
  };
};

// Game processes that would hold the reader up: a file mapped far apart, a flood of
// patterns each aiming elsewhere, an exit in the middle of a scan. Each read answers no live
// data at once, on a clock that never moves (so not because its time ran out), after few
// reads of the game.
TEST(FakeGame, OddProcessesAreAnsweredAtOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int kill_at_read;  // 0: never
    int max_reads;
    std::uint64_t max_bytes;
    bool linked;
  };
  const std::uint64_t window = live::kScanWindow + live::kPatternOverlap;
  const std::vector<Case> cases = {
      {"its file mapped 64 TiB apart", {"span", std::to_string(64ull << 40)}, 0, 0, 0, false},
      {"64 MiB of patterns, each aiming elsewhere", {"flood", std::to_string(64u << 20)}, 0, 1, window, true},
      {"killed in the middle of a scan", {"span", std::to_string(1u << 30)}, 3, 3, 3 * window, false},
  };
  for (const Case& c : cases) {
    fixtures::AppParts parts;
    const fs::path exe = parts.dir.path() / "fc27.exe";
    fs::copy_file(fs::path(VNK_BINARY_DIR) / "tests" / "support" / "fake_game", exe);
    RunningGame game(exe, c.args);
    ASSERT_EQ(game.line(), test::kFakeGameReady) << c.what;

    const OnlyProcess only_the_game(game.pid());
    WatchedMemory memory;
    memory.before_read = [&](int n) {
      if (n == c.kill_at_read) game.kill();
    };
    platform::FakeClock clock;
    platform::FakeTimedWaiter waiter(clock);
    const LiveSources sources{only_the_game, memory, clock, waiter};
    EXPECT_EQ(read_live_data(parts.state.live_reader, sources), std::nullopt) << c.what;
    EXPECT_LE(memory.reads.load(), c.max_reads) << c.what;
    EXPECT_LE(memory.bytes.load(), c.max_bytes) << c.what;
    std::lock_guard l(parts.state.live_reader.lock);
    EXPECT_EQ(parts.state.live_reader.link.has_value(), c.linked) << c.what;
  }
}

TEST(FakeGame, ReadAndWatchedThroughItsOwnMemory) {
  fixtures::AppParts parts;
  const fs::path exe = parts.dir.path() / "fc27.exe";
  fs::copy_file(fs::path(VNK_BINARY_DIR) / "tests" / "support" / "fake_game", exe);
  RunningGame game(exe);
  ASSERT_EQ(game.line(), test::kFakeGameReady);

  const OnlyProcess only_the_game(game.pid());
  const platform::Machine system = platform::changed_machine(platform::system_machine(), {.processes = &only_the_game});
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
