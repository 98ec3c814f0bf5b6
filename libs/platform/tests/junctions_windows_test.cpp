// Junctions on Windows: made as reparse points, recognised as links, read back, and never
// entered by the folder handles.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "vnk/core/folder_handle.hpp"
#include "vnk/platform/links.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
namespace fs = std::filesystem;

namespace {

// Holds a real folder with one file in it, the target whose survival shows that removing the link
// did not walk through it. The random number in the name keeps concurrent runs apart.
struct JunctionScratch {
  fs::path dir = fs::temp_directory_path() / vnk::core::path_from_utf8("vnk_junction_" + std::to_string(std::random_device()()));
  JunctionScratch() {
    fs::create_directories(dir / "precious");
    std::ofstream(dir / "precious" / "keep.txt") << "keep";
  }
  ~JunctionScratch() {
    std::error_code ec;
    // The error_code form reports a failure instead of throwing, since an exception leaving a
    // destructor would end the whole test program.
    fs::remove_all(dir, ec);
  }
};

}  // namespace

TEST(Junctions, MadeReadAndNeverEntered) {
  JunctionScratch s;
  const fs::path link = s.dir / "link";
  if (auto made = platform::create_folder_link(s.dir / "precious", link); !made) {
    // Wine 8 answers FSCTL_SET_REPARSE_POINT with "not supported"; the folder made for the
    // junction is removed again.
    EXPECT_FALSE(fs::exists(link));
    GTEST_SKIP() << "this system makes no junctions: " << made.error();
  }
  EXPECT_TRUE(core::is_link(link));
  EXPECT_FALSE(core::is_link(s.dir / "precious"));
  EXPECT_EQ(platform::link_target(link), s.dir / "precious");
  EXPECT_FALSE(platform::link_target(s.dir / "precious"));

  auto root = core::open_folder(s.dir).value();
  EXPECT_EQ(core::entry_kind_at(root.get(), "link").value(), std::optional(core::EntryKind::Link));
  // The folder handles refuse a link with ELOOP whether the call opens, makes a subfolder or
  // creates a file, so none of them can act inside "precious" by way of "link".
  EXPECT_EQ(core::open_subfolder(root.get(), "link").error(), ELOOP);
  EXPECT_EQ(core::make_subfolder(root.get(), "link").error(), ELOOP);
  EXPECT_EQ(core::create_file_at(root.get(), "link").error(), ELOOP);
  // Removing the tree at a link takes away the link itself, and keep.txt is read afterwards to
  // prove that its target was left alone.
  EXPECT_TRUE(core::remove_tree_at(root.get(), "link"));
  EXPECT_FALSE(fs::exists(link));
  std::ifstream kept(s.dir / "precious" / "keep.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

#endif
