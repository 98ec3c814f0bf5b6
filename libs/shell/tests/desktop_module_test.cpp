// Where the desktop host module is looked for, and what a missing or broken one answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include "vnk/core/files.hpp"
#include "vnk/shell/host.hpp"

using namespace vnk;
using namespace vnk::shell;
namespace fs = std::filesystem;

// The second place is found by going from the program's directory to its parent and then into
// lib/vantora, so /usr/bin gives /usr/lib/vantora. The order matters: a module beside the program
// comes first.
TEST(DesktopModule, LooksBesideTheProgramThenInItsInstalledTree) {
  EXPECT_EQ(
      desktop_module_places("/opt/vantora/bin"),
      (std::vector<fs::path>{"/opt/vantora/bin/vantora-desktop.so", "/opt/vantora/lib/vantora/vantora-desktop.so"}));
  EXPECT_EQ(desktop_module_places("/usr/bin"),
            (std::vector<fs::path>{"/usr/bin/vantora-desktop.so", "/usr/lib/vantora/vantora-desktop.so"}));
}

TEST(DesktopModule, OnlyAFullPathToAFileIsLoaded) {
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("vnk_desktop_module_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    fs::path module;
    std::string error;
  } cases[] = {
      {"vantora-desktop.so", "no desktop host module at vantora-desktop.so"},
      {dir / "none.so", "no desktop host module at " + (dir / "none.so").string()},
      {dir, "no desktop host module at " + dir.string()},
  };
  // A bare name, a missing file and a directory get the same message, which quotes the path as it
  // was given.
  for (const auto& c : cases) {
    auto host = load_desktop_host(c.module);
    ASSERT_FALSE(host) << c.module;
    EXPECT_EQ(host.error(), c.error);
  }
  // This file exists, so it gets past the check above and fails in loading, with a different
  // message. Only the start is compared, because the rest depends on the system's loader.
  ASSERT_TRUE(core::write_file_atomic(dir / "broken.so", "not a module"));
  auto broken = load_desktop_host(dir / "broken.so");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("cannot load the desktop host module " + (dir / "broken.so").string() + ": "))
      << broken.error();
  fs::remove_all(dir);
}
