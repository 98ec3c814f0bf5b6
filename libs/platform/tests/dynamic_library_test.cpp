#include <gtest/gtest.h>

#include "support/game_data_tree.hpp"
#include "vnk/platform/dynamic_library.hpp"

using namespace vnk::platform;

TEST(DynamicLibrary, LoadFindRelease) {
  // As the program runs: libraries by name from System32 only; those given by path still load.
  restrict_library_search();
  const DynamicLibrary& libs = system_dynamic_library();
  auto lib = libs.load(vnk::test::test_oodle_library());
  ASSERT_TRUE(lib);
  EXPECT_TRUE((*lib)->symbol("OodleLZ_Decompress"));
  EXPECT_FALSE((*lib)->symbol("OodleLZ_Compress"));

  EXPECT_FALSE(libs.load(vnk::test::test_oodle_library().parent_path() / "no_such.dll"));
  EXPECT_FALSE(libs.load(std::filesystem::path(VNK_SOURCE_DIR) / "README.md"));  // not a library
  EXPECT_FALSE(libs.load("libc.so.6"));  // a bare name is a file here, not a search
}
