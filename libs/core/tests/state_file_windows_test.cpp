// State files on Windows: what is read, what is refused, and what is set aside.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "vnk/core/files.hpp"
#include "vnk/core/state_file.hpp"

using namespace vnk::core;

namespace {

// The random number in the name keeps runs apart, so the constructor does not clear an older
// folder first. Names go through path_from_utf8 because Windows would otherwise read narrow
// strings in the active code page.
struct Scratch {
  fs::path dir;
  explicit Scratch(const char* name)
      : dir(fs::temp_directory_path() / path_from_utf8(std::string("vnk_state_") + name + "_" + std::to_string(std::random_device()()))) {
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  fs::path operator/(const std::string& n) const { return dir / path_from_utf8(n); }
};

// Gives "<missing>" for any file that cannot be read, so comparisons fail with a readable value.
std::string text_of(const fs::path& p) { return read_file(p).value_or("<missing>"); }

TEST(StateFileWindows, OnlyPlainFilesWithinTheLimitAreRead) {
  Scratch s("read");
  const fs::path f = s / "packs.json";
  // make builds the file under test, read tells whether its bytes must come back, and unusable
  // whether the failure is of the kind that gets a file set aside. A missing file is neither.
  struct Case {
    const char* what;
    std::function<void()> make;
    bool read;
    bool unusable;
  };
  const Case cases[] = {
      {"missing", [] {}, false, false},
      {"at the limit", [&] { ASSERT_TRUE(write_file(f, std::string(16, 'x'))); }, true, false},
      {"over the limit", [&] { ASSERT_TRUE(write_file(f, std::string(17, 'x'))); }, false, true},
      {"a folder", [&] { fs::create_directory(f); }, false, true},
  };
  for (const Case& c : cases) {
    // The last case leaves a folder and the others a file or nothing; remove_all handles all
    // three.
    fs::remove_all(f);
    c.make();
    // 16 is the largest size accepted, so the file of 17 bytes is the first one refused.
    auto r = read_state_file(f, 16);
    EXPECT_EQ(r.has_value(), c.read) << c.what;
    EXPECT_EQ(!r && r.error().unusable, c.unusable) << c.what;
    // A missing file must also explain itself, even though it is not unusable.
    if (!r) {
      EXPECT_FALSE(r.error().text.empty()) << c.what;
    }
  }
}

TEST(StateFileWindows, InvalidFilesAreSetAsideNeverReplacingAnEarlierOne) {
  Scratch s("aside");
  const fs::path f = s / "settings.json";
  std::vector<std::string> log;
  const LogLine to_log = [&](std::string_view line) { log.emplace_back(line); };
  // Accepts exactly "good". The error text it returns reappears in brackets in the log line
  // checked below.
  const StateParser strict = [](std::string_view b) -> std::expected<void, std::string> {
    if (b == "good") return {};
    return std::unexpected(std::string("hỏng"));
  };
  // Each round puts a new bad file under the same name, and the earlier ones must survive under
  // .bad and .bad-2.
  for (std::string content : {"first", "second", "third"}) {
    ASSERT_TRUE(write_file(f, content));
    EXPECT_FALSE(load_state_file(f, strict, to_log));
  }
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(text_of(s / "settings.json.bad"), "first");
  EXPECT_EQ(text_of(s / "settings.json.bad-2"), "second");
  EXPECT_EQ(text_of(s / "settings.json.bad-3"), "third");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], path_text(f) + " không hợp lệ (hỏng), đã cất sang " + path_text(s / "settings.json.bad-3"));

  // A folder under the name is set aside too; a good file stays where it is.
  fs::create_directory(f);
  // A folder can never reach the parser, so it is refused at reading. The first three names are
  // taken, which makes .bad-4 the next free one.
  EXPECT_FALSE(load_state_file(f, strict, to_log));
  EXPECT_TRUE(fs::is_directory(s / "settings.json.bad-4"));
  ASSERT_TRUE(write_file(f, "good"));
  EXPECT_TRUE(load_state_file(f, strict, to_log));
  EXPECT_EQ(text_of(f), "good");
  // Only the folder added a line after the first three; loading the good file logged nothing.
  EXPECT_EQ(log.size(), 4u);
}

}  // namespace

#endif
