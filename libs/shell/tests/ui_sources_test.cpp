// The interface's files as the build step embeds them: the main page's script joined from the
// files of ui/app/, every other file served as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../embed/ui_sources.hpp"
#include "vnk/shell/ui_assets.hpp"

namespace fs = std::filesystem;
using vnk::shell::embed::served_files;

namespace {

// Binary mode keeps "\n" from becoming "\r\n" on Windows, which would upset the byte comparisons.
// The temporary stream closes at the end of the statement, so the file is complete before it is
// read.
void write_ui_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct TempUiFolder {
  fs::path root;
  TempUiFolder() {
    // The name includes the running test's, so this is built only inside a test body. Seed and
    // name can repeat between runs, hence the removal before the folder is made.
    root = fs::temp_directory_path() / ("vnk-ui-sources-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~TempUiFolder() { fs::remove_all(root); }
};

std::vector<std::string> served_paths(const std::vector<vnk::shell::embed::ServedFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.path);
  return out;
}

}  // namespace

// The pieces are written out of order and 02 lacks a line end: without the newline added in
// joining, its trailing comment would swallow "start();".
TEST(UiSources, JoinsTheFilesOfAppInNameOrderAndServesNoneOfThem) {
  TempUiFolder ui;
  write_ui_file(ui.root / "index.html", "<p>@HOST@</p>");
  write_ui_file(ui.root / "img" / "logo.png", "@HOST@");
  write_ui_file(ui.root / "app" / "10-shell.js", "start();\n})();\n");
  write_ui_file(ui.root / "app" / "02-play.js", "  var site = '@HOST@'; // no line end");
  write_ui_file(ui.root / "app" / "01-foundation.js", "(function () {\n");
  write_ui_file(ui.root / "app" / "notes.txt", "not a piece");
  auto files = served_files(ui.root, {{"HOST", "vantora.vn"}});
  // Compares order too: the files come sorted by path, which the indexes below rely on.
  EXPECT_EQ(served_paths(files), (std::vector<std::string>{"/app.js", "/img/logo.png", "/index.html"}));
  EXPECT_EQ(files[0].bytes, "(function () {\n  var site = 'vantora.vn'; // no line end\nstart();\n})();\n");
  EXPECT_EQ(files[1].bytes, "@HOST@") << "only text files take the build's values";
  EXPECT_EQ(files[2].bytes, "<p>vantora.vn</p>");
}

TEST(UiSources, AFolderWithoutAppServesItsAppJsAsItIs) {
  TempUiFolder ui;
  write_ui_file(ui.root / "app.js", "x();");
  auto files = served_files(ui.root, {});
  // Asserted, since files[0] is read next.
  ASSERT_EQ(served_paths(files), (std::vector<std::string>{"/app.js"}));
  EXPECT_EQ(files[0].bytes, "x();");
}

TEST(UiSources, RefusesAppJsBesideTheFolderItIsJoinedFrom) {
  TempUiFolder ui;
  write_ui_file(ui.root / "app.js", "x();");
  write_ui_file(ui.root / "app" / "01-a.js", "y();\n");
  EXPECT_THROW(served_files(ui.root, {}), std::runtime_error);
}

TEST(UiSources, TheProgramServesTheInterfaceFolderAsJoined) {
  // The values must be the ones the embedded files were built with, or the /app.js comparison
  // below fails.
  auto files = served_files(fs::path(VNK_SOURCE_DIR) / "ui", {{"VNK_SITE_HOST", VNK_SITE_HOST}, {"VNK_COMMUNITY_URL", VNK_COMMUNITY_URL}});
  std::vector<std::string> table;
  for (auto p : vnk::shell::ui_asset_paths()) table.emplace_back(p);
  // Sorted because served_files answers in path order, while the table's own order is not relied
  // on.
  std::sort(table.begin(), table.end());
  EXPECT_EQ(table, served_paths(files));
  for (const auto& f : files) {
    // rfind from position 0 only tests the start, so "/app.js" passes and "/app/01-a.js" would
    // not.
    EXPECT_NE(f.path.rfind("/app/", 0), 0u) << f.path;
    if (f.path == "/app.js") EXPECT_EQ(vnk::shell::find_ui_asset("/app.js"), f.bytes);
  }
}
