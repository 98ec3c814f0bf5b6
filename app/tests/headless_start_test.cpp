// A start without a window maps none of the desktop toolkit; the desktop host module is found
// beside the program or in an installed tree, and a missing or broken one leaves the program
// serving on its loopback address with a line in the error log.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program/error_log.hpp"
#include "support/loopback_program.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
namespace fs = std::filesystem;

namespace headless_start_test {

const fs::path kBuiltExe = fs::path(VNK_BINARY_DIR) / "app" / "vantora";
const fs::path kBuiltModule = fs::path(VNK_BINARY_DIR) / "app" / "vantora-desktop.so";

// The libraries of the desktop toolkit, by file name.
constexpr const char* kDesktopLibraries[] = {
    "libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "libsoup", "libayatana-appindicator",
    "libayatana-indicator", "vantora-desktop"};

// A display no X server serves: the toolkit cannot open it.
constexpr const char* kNoSuchDisplay = ":4093";

// The desktop host is asked for, on a display no X server serves.
const std::map<std::string, std::string> kDesktopWithoutDisplay = {
    {"VNK_SHELL", "gtk"}, {"VNK_PACK", ""}, {"DISPLAY", kNoSuchDisplay}, {"WAYLAND_DISPLAY", ""}};

// The files mapped into a running process.
std::vector<std::string> mapped_files(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    auto slash = line.find('/');
    if (slash != std::string::npos) out.push_back(line.substr(slash));
  }
  return out;
}

std::set<std::string> desktop_libraries_mapped(pid_t pid) {
  std::set<std::string> hits;
  for (const auto& file : mapped_files(pid)) {
    const std::string name = fs::path(file).filename().string();
    for (const char* lib : kDesktopLibraries)
      if (name.starts_with(lib)) hits.insert(file);
  }
  return hits;
}

bool maps_file(pid_t pid, const fs::path& file) {
  for (const auto& f : mapped_files(pid))
    if (f == file.string()) return true;
  return false;
}

std::string error_log(const fixtures::ScopedAppFolders& env) {
  return core::read_file(app::error_log_path(env.folders())).value_or("");
}

// A copy of the built program in a folder of the test's own below the build folder, with the
// module where `module_at` says (relative to the folder; none when empty). Files are hard
// links where the file system allows it.
class PlacedProgram {
 public:
  PlacedProgram(const std::string& exe_at, const std::string& module_at) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(VNK_BINARY_DIR) / ("placed_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    exe_ = root_ / exe_at;
    place(kBuiltExe, exe_);
    if (!module_at.empty()) place(kBuiltModule, root_ / module_at);
  }
  ~PlacedProgram() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& exe() const { return exe_; }
  fs::path at(const std::string& relative) const { return root_ / relative; }

 private:
  static void place(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
  fs::path root_;
  fs::path exe_;
};

TEST(HeadlessStart, LoopbackHostMapsNoDesktopToolkit) {
  for (const char* shell : {"http", ""}) {  // asked for, and chosen for want of a display
    fixtures::ScopedAppFolders env;
    test::LoopbackProgram p(kBuiltExe, env.root(),
                            {{"VNK_SHELL", shell}, {"VNK_PACK", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(p.started()) << shell << ": " << p.address();
    EXPECT_EQ(p.call("get_settings").status, 200);
    EXPECT_EQ(desktop_libraries_mapped(p.pid()), std::set<std::string>{}) << shell;
    EXPECT_EQ(error_log(env), "");
  }
}

// The desktop host is wanted but the toolkit finds no display: the module was loaded (all the
// program's functions it calls were found) and the loopback host serves, with nothing logged.
TEST(HeadlessStart, DesktopWantedWithoutDisplayLoadsTheModuleAndServesOverHttp) {
  fixtures::ScopedAppFolders env;
  test::LoopbackProgram p(kBuiltExe, env.root(), kDesktopWithoutDisplay);
  ASSERT_TRUE(p.started()) << p.address();
  EXPECT_EQ(p.call("get_settings").status, 200);
  EXPECT_TRUE(maps_file(p.pid(), fs::canonical(kBuiltModule)));
  EXPECT_EQ(error_log(env), "");
}

// An installed tree (bin/vantora, lib/vantora/vantora-desktop.so) and a moved folder with
// both files side by side find their module.
TEST(HeadlessStart, ModuleFoundInstalledAndMoved) {
  struct Layout {
    const char* exe;
    const char* module;
  } layouts[] = {{"usr/bin/vantora", "usr/lib/vantora/vantora-desktop.so"},
                 {"moved/vantora", "moved/vantora-desktop.so"}};
  for (const auto& l : layouts) {
    PlacedProgram placed(l.exe, l.module);
    fixtures::ScopedAppFolders env;
    test::LoopbackProgram p(placed.exe(), env.root(), kDesktopWithoutDisplay);
    ASSERT_TRUE(p.started()) << l.exe << ": " << p.address();
    EXPECT_TRUE(maps_file(p.pid(), placed.at(l.module))) << l.module;
    EXPECT_EQ(error_log(env), "");
  }
}

// Without its module, or with a file there that is no module, the program serves on its
// loopback address, maps nothing of the toolkit and says why in the error log.
TEST(HeadlessStart, MissingOrBrokenModuleIsLoggedAndServedOverHttp) {
  struct Case {
    bool broken;
    const char* logged;
  } cases[] = {{false, "no desktop host module at "}, {true, "cannot load the desktop host module "}};
  for (const auto& c : cases) {
    PlacedProgram placed("alone/vantora", "");
    if (c.broken) ASSERT_TRUE(core::write_file_atomic(placed.at("alone/vantora-desktop.so"), "not a module"));
    fixtures::ScopedAppFolders env;
    test::LoopbackProgram p(placed.exe(), env.root(), kDesktopWithoutDisplay);
    ASSERT_TRUE(p.started()) << c.logged << p.address();
    EXPECT_EQ(p.call("get_settings").status, 200);
    EXPECT_EQ(desktop_libraries_mapped(p.pid()), std::set<std::string>{});
    const std::string log = error_log(env);
    EXPECT_NE(log.find("no desktop window: the interface is served on a loopback address ("), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged + placed.at("alone/vantora-desktop.so").string()), std::string::npos) << log;
  }
}

}  // namespace headless_start_test
