// State files: what is read, what is refused without blocking, and what is set aside.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/state_file.hpp"

using namespace vnk::core;

namespace {

// A temporary folder named after the test and the process, so test processes running side by side
// do not share one. The destructor removes the whole tree, also when an ASSERT leaves the test
// early.
struct Scratch {
  fs::path dir;
  explicit Scratch(const char* name)
      : dir(fs::temp_directory_path() / (std::string("vnk_state_") + name + "_" + std::to_string(::getpid()))) {
    // Process numbers are reused, so a folder left by a killed run could have the same name; it is
    // cleared before use.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  fs::path operator/(const std::string& n) const { return dir / n; }
};

// Any failed read becomes "<missing>", so a comparison reports the absent file instead of stopping
// on an empty result.
std::string text_of(const fs::path& p) { return read_file(p).value_or("<missing>"); }

}  // namespace

TEST(StateFile, OnlyPlainFilesWithinTheLimitAreRead) {
  Scratch s("read");
  const fs::path f = s / "packs.json";
  // read and unusable are separate because a missing file is neither: it cannot be read, yet there
  // is nothing to set aside.
  struct Case {
    const char* what;
    std::function<void()> make;
    bool read;
    bool unusable;
  };
  // The limit passed below is 16 bytes and is inclusive: 16 are read and 17 refused. An ASSERT
  // inside one of these lambdas leaves only the lambda, so the loop still goes on to the checks.
  const Case cases[] = {
      {"missing", [] {}, false, false},
      {"at the limit", [&] { ASSERT_TRUE(write_file(f, std::string(16, 'x'))); }, true, false},
      {"over the limit", [&] { ASSERT_TRUE(write_file(f, std::string(17, 'x'))); }, false, true},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false, true},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", f); }, false, true},
      {"a folder", [&] { fs::create_directory(f); }, false, true},
  };
  for (const Case& c : cases) {
    // Clears whatever the previous case made: a file, a FIFO, a link or a folder. A link is
    // removed itself, not its target.
    fs::remove_all(f);
    c.make();
    // The FIFO has no writer, so an ordinary blocking open would hang the test here, and /dev/zero
    // never reaches an end.
    auto r = read_state_file(f, 16);
    EXPECT_EQ(r.has_value(), c.read) << c.what;
    // The test of r comes first because error() may not be called on a result that holds a value.
    EXPECT_EQ(!r && r.error().unusable, c.unusable) << c.what;
  }
}

TEST(StateFile, InvalidFilesAreSetAsideNeverReplacingAnEarlierOne) {
  Scratch s("aside");
  const fs::path f = s / "settings.json";
  std::vector<std::string> log;
  // Lines are copied into log, since a string_view need not outlive the call. The size of log
  // later shows which loads reported something.
  const LogLine to_log = [&](std::string_view line) { log.emplace_back(line); };
  const StateParser strict = [](std::string_view b) -> std::expected<void, std::string> {
    if (b == "good") return {};
    return std::unexpected(std::string("hỏng"));
  };

  // The same name is written again in each round, so each bad file must find the next free name:
  // .bad, then .bad-2, then .bad-3.
  for (std::string content : {"first", "second", "third"}) {
    ASSERT_TRUE(write_file(f, content));
    EXPECT_FALSE(load_state_file(f, strict, to_log));
  }
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(text_of(s / "settings.json.bad"), "first");
  EXPECT_EQ(text_of(s / "settings.json.bad-2"), "second");
  EXPECT_EQ(text_of(s / "settings.json.bad-3"), "third");
  ASSERT_EQ(log.size(), 3u);
  // The line holds the file's path, the parser's own error in brackets and the path it was moved
  // to.
  EXPECT_EQ(log[2], path_text(f) + " không hợp lệ (hỏng), đã cất sang " + path_text(s / "settings.json.bad-3"));

  // A FIFO is set aside like any unusable file; white space alone, a missing file and a
  // good one are left where they are.
  ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
  // The given ending is added to the full file name, so settings.json becomes
  // settings.json.json.bad.
  EXPECT_FALSE(load_state_file(f, strict, to_log, ".json.bad"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(s / "settings.json.json.bad")));
  for (std::string content : {" \n\t", "good"}) {
    ASSERT_TRUE(write_file(f, content));
    // White space alone gives false just as an invalid file does, but the file keeps its name and
    // content; only "good" gives true.
    EXPECT_EQ(load_state_file(f, strict, to_log), content == "good");
    EXPECT_EQ(text_of(f), content);
  }
  fs::remove(f);
  EXPECT_FALSE(load_state_file(f, strict, to_log));
  // The fourth line belongs to the FIFO. The blank, good and missing files added none.
  EXPECT_EQ(log.size(), 4u);
}

TEST(Files, AtomicWriteNeverWritesThroughAPlantedLink) {
  Scratch s("planted");
  const fs::path f = s / "packs.json";
  const fs::path victim = s / "victim.txt";
  for (const char* planted : {"packs.json.tmp", "packs.json"}) {
    // The first round leaves a real packs.json behind, and create_symlink fails on a name in use,
    // so both names are freed first. Removing a link does not touch the victim.
    fs::remove(s / "packs.json.tmp");
    fs::remove(f);
    ASSERT_TRUE(write_file(victim, "victim"));
    fs::create_symlink(victim, s / planted);
    ASSERT_TRUE(write_file_atomic(f, "state", ".tmp")) << planted;
    EXPECT_EQ(text_of(victim), "victim") << planted;
    // symlink_status looks at the name itself. Following the link would find the victim, also a
    // regular file, and hide a link left in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f))) << planted;
    EXPECT_EQ(text_of(f), "state");
  }
  // Nothing but the state file, the victim and the planted link is left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(s.dir)) names.push_back(e.path().filename());
  // A directory iterator gives names in no set order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"packs.json", "victim.txt"}));
}

TEST(FolderHandle, RemovalNeverEntersALink) {
  Scratch s("tree");
  const fs::path precious = s / "precious";
  fs::create_directories(precious / "inner");
  ASSERT_TRUE(write_file(precious / "inner" / "keep.txt", "keep"));
  fs::create_directories(s / "work/a/b");
  ASSERT_TRUE(write_file(s / "work/a/b/f", "f"));
  // One link lies deep inside the tree to be removed and the other is named directly, so both ways
  // of reaching precious are covered.
  fs::create_directory_symlink(precious, s / "work/a/link");
  fs::create_directory_symlink(precious / "inner", s / "top-link");

  auto root = open_folder(s.dir);
  ASSERT_TRUE(root);
  EXPECT_TRUE(remove_tree_at(root->get(), "work"));
  EXPECT_TRUE(remove_tree_at(root->get(), "top-link"));
  // A name that does not exist counts as removed.
  EXPECT_TRUE(remove_tree_at(root->get(), "never-there"));
  // The check does not follow links, so even a link with a missing target would count as still
  // there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(s / "work")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(s / "top-link")));
  EXPECT_EQ(text_of(precious / "inner" / "keep.txt"), "keep");

  // A link is never opened as a folder below a handle.
  EXPECT_TRUE(open_subfolder(root->get(), "precious"));
  fs::create_directory_symlink(precious, s / "alias");
  // An existing link does not pass for the wanted folder, although it leads to a real one.
  EXPECT_FALSE(make_subfolder(root->get(), "alias"));
  // A separator at the end is ignored, so "/a/b/" still gives "b", while the root has no last name
  // to split off.
  EXPECT_EQ(split_last_name("/a/b/")->second, "b");
  EXPECT_FALSE(split_last_name("/"));
}
