// Folder handles: what each call does with every kind of entry under a name, the same on
// Linux and on Windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"

using namespace vnk::core;
namespace fs = std::filesystem;

namespace {

// A scratch tree for one test: a file named file, and folder/inner/deep below a folder, with root
// as the open handle to the top. The names and their contents are what the tests below expect, so
// a change here changes their tables too.
struct HandleScratch {
  fs::path dir = fs::temp_directory_path() / vnk::core::path_from_utf8("vnk_handles_" + std::to_string(std::random_device()()));
  UniqueFd root;
  HandleScratch() {
    fs::create_directories(dir / "folder" / "inner");
    std::ofstream(dir / "file") << "file";
    std::ofstream(dir / "folder" / "inner" / "deep") << "deep";
    // value() throws when the folder cannot be opened, which ends the test at once. The destructor
    // does not run then, so the tree stays on disk.
    root = std::move(open_folder(dir).value());
  }
  ~HandleScratch() {
    // Members are destroyed only after this body, so the handle is closed by hand before the
    // folder it holds open is deleted.
    root.reset();
    std::error_code ec;
    // The form with an error code does not throw on a failed deletion; an exception leaving a
    // destructor would end the program.
    fs::remove_all(dir, ec);
  }
};

// Folds a result into one number, 0 for success or else the errno value, so calls with different
// result types fit one table. A handle inside a temporary result is gone after the statement.
template <class T>
int handle_error(const std::expected<T, int>& r) {
  return r ? 0 : r.error();
}

// A file that cannot be opened also reads as "", so an empty answer alone does not prove that the
// file exists.
std::string handle_file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(FolderHandles, EntriesByKind) {
  HandleScratch s;
  EXPECT_EQ(entry_kind_at(s.root.get(), "file").value(), std::optional(EntryKind::File));
  EXPECT_EQ(entry_kind_at(s.root.get(), "folder").value(), std::optional(EntryKind::Folder));
  // The missing name gives a successful result with an empty optional inside: absence is an answer
  // here, not an error.
  EXPECT_EQ(entry_kind_at(s.root.get(), "missing").value(), std::optional<EntryKind>());
  EXPECT_TRUE(open_subfolder(s.root.get(), "folder"));
  EXPECT_FALSE(is_link(s.dir / "folder"));
  EXPECT_FALSE(is_link(s.dir / "file"));
  // Folder listings come in no fixed order, so the names are sorted before they are compared.
  auto names = folder_names(s.root.get()).value();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file", "folder"}));
  // Listing twice through one handle gives the same names.
  EXPECT_EQ(folder_names(s.root.get()).value().size(), 2u);
}

// The cases run in order on one tree, so each refusal must leave it intact for the next. A call
// name that matches none of the branches leaves the error at 0 and fails, because every case
// expects a nonzero code.
TEST(FolderHandles, RefusalsByName) {
  HandleScratch s;
  struct Case {
    const char* call;
    std::string name;
    int error;
  };
  const int root = s.root.get();
  const std::vector<Case> cases = {
      {"open", "file", ENOTDIR},          {"open", "missing", ENOENT},       {"make", "file", ENOTDIR},
      {"create", "folder", EISDIR},       {"remove entry", "folder", EISDIR}, {"remove empty", "folder", ENOTEMPTY},
      {"remove empty", "file", ENOTDIR},  {"move", "file", EEXIST},
  };
  for (const Case& c : cases) {
    const std::string call = c.call;
    int error = 0;
    if (call == "open") error = handle_error(open_subfolder(root, c.name));
    if (call == "make") error = handle_error(make_subfolder(root, c.name));
    if (call == "create") error = handle_error(create_file_at(root, c.name));
    if (call == "remove entry") error = handle_error(remove_entry_at(root, c.name));
    if (call == "remove empty") error = handle_error(remove_empty_folder_at(root, c.name));
    if (call == "move") {
      // Puts a second file of the same name into folder, so the move has a real source and only
      // the taken target name can stop it. Had the move replaced the target, the check after the
      // loop would read "other".
      std::ofstream(s.dir / "folder" / path_from_utf8(c.name)) << "other";
      auto inner = open_subfolder(root, "folder").value();
      error = handle_error(move_to_new_name_at(inner.get(), root, c.name));
    }
    EXPECT_EQ(error, c.error) << c.call << " " << c.name;
  }
  // Nothing was changed by a refused call.
  EXPECT_EQ(handle_file_text(s.dir / "file"), "file");
  EXPECT_EQ(handle_file_text(s.dir / "folder" / "inner" / "deep"), "deep");
}

TEST(FolderHandles, OneNameOnly) {
  HandleScratch s;
  // A path of several names would look up the names along it, links included.
  for (const char* name : {"", ".", "..", "folder/inner"}) {
    // folder/inner does exist, so EINVAL shows that the name itself is refused before any lookup;
    // a lookup would have succeeded.
    EXPECT_EQ(handle_error(open_subfolder(s.root.get(), name)), EINVAL) << name;
    EXPECT_EQ(handle_error(make_subfolder(s.root.get(), name)), EINVAL) << name;
    EXPECT_EQ(handle_error(create_file_at(s.root.get(), name)), EINVAL) << name;
  }
#ifdef _WIN32
  // Windows separators and stream names would reach another folder or another stream.
  for (const char* name : {"folder\\inner", "file:stream"}) {
    EXPECT_EQ(handle_error(open_subfolder(s.root.get(), name)), EINVAL) << name;
    EXPECT_EQ(handle_error(create_file_at(s.root.get(), name)), EINVAL) << name;
  }
#endif
}

TEST(FolderHandles, ChangesThroughHandles) {
  HandleScratch s;
  const int root = s.root.get();
  {
    // The handle lives only to the end of this block, so the file is closed before it is read
    // back, emptied and moved.
    auto made = create_file_at(root, "new");
    ASSERT_TRUE(made);
    ASSERT_EQ(::write(made->get(), "abc", 3), 3);
  }
  EXPECT_EQ(handle_file_text(s.dir / "new"), "abc");
  ASSERT_TRUE(create_file_at(root, "new"));  // an existing file is emptied
  EXPECT_EQ(handle_file_text(s.dir / "new"), "");

  // Takes away the owner's write permission, so the check below can pass only if the call put it
  // back.
  fs::permissions(s.dir / "file", fs::perms::owner_read);
  EXPECT_TRUE(make_writable_at(root, "file"));
  EXPECT_NE(fs::status(s.dir / "file").permissions() & fs::perms::owner_write, fs::perms::none);

  auto sub = make_subfolder(root, "made");
  ASSERT_TRUE(sub);
  EXPECT_TRUE(make_subfolder(root, "made"));  // an existing folder is opened
  // Source folder first, then target folder; the entry keeps its name. The target has no entry
  // called new yet, otherwise this would be EEXIST as in the refusals above.
  EXPECT_TRUE(move_to_new_name_at(root, sub->get(), "new"));
  EXPECT_TRUE(fs::exists(s.dir / "made" / "new"));
  EXPECT_FALSE(fs::exists(s.dir / "new"));

  EXPECT_TRUE(remove_entry_at(sub->get(), "new"));
  // The folder is empty by now, and its handle is closed before it is removed, since on Windows an
  // open handle can hold up the deletion.
  sub->reset();
  EXPECT_TRUE(remove_empty_folder_at(root, "made"));
  // Windows refuses to delete a read-only file, while on Linux the permissions of the folder
  // around it decide. The call has to work on both.
  fs::permissions(s.dir / "folder" / "inner" / "deep", fs::perms::owner_read);
  EXPECT_TRUE(remove_tree_at(root, "folder"));  // a read-only file inside goes too
  EXPECT_TRUE(remove_tree_at(root, "folder"));  // nothing there: done
  EXPECT_FALSE(fs::exists(s.dir / "made"));
  EXPECT_FALSE(fs::exists(s.dir / "folder"));
  // The neighbour of the removed trees is still there.
  EXPECT_TRUE(fs::exists(s.dir / "file"));
}
