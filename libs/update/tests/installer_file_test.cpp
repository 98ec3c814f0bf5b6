/*
 * Tests the life of a downloaded installer on disk: it is created in a scratch folder, filled
 * piece by piece, read back, then either kept or dropped when its object goes out of scope. The
 * first test runs both endings and a failed creation inside one scratch folder, so the entry count
 * at its end covers all three. The second asks the operating system whether the new folder is
 * closed to everyone but its owner.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/temp_dir.hpp"
#include "vnk/core/files.hpp"
#include "vnk/update/updater.hpp"

using namespace vnk;
namespace fs = std::filesystem;

namespace {

// Whether only the folder's owner may reach it: mode 0700 on Linux; on Windows an access list
// of one entry that inherits nothing from the parent.
bool owner_only(const fs::path& folder) {
#ifdef _WIN32
  // The first query passes no buffer and only learns the size needed. A size still 0 after it
  // means there is nothing to read, so the answer is false.
  DWORD size = 0;
  const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  ::GetFileSecurityW(folder.c_str(), what, nullptr, 0, &size);
  std::vector<unsigned char> sd(size);
  if (size == 0 || !::GetFileSecurityW(folder.c_str(), what, sd.data(), size, &size)) return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorControl(sd.data(), &control, &revision) ||
      !::GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted))
    return false;
  // A null list would grant access to everyone, so presence and pointer are tested before the
  // count is read.
  return (control & SE_DACL_PROTECTED) != 0 && present && dacl && dacl->AceCount == 1;
#else
  // The mask drops the set-id and sticky bits: 0700 passes, 0750 fails on the group's bits.
  return (fs::status(folder).permissions() & fs::perms::all) == fs::perms::owner_all;
#endif
}

TEST(InstallerFile, EachInANewFolderOfItsOwn) {
  test::ScratchDir dir;
  const std::string bytes = "MZ" + std::string(200000, 'x');
  auto first = update::InstallerFile::create(dir.path(), "0.2.0");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->append(bytes.substr(0, 1000)));
  ASSERT_TRUE(first->append(bytes.substr(1000)));
  std::string read;
  ASSERT_TRUE(first->read_back([&](std::string_view piece) { read += piece; }));
  EXPECT_EQ(read, bytes);
  auto kept = first->keep();
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->filename(), "Vantora_0.2.0_setup.exe");
  EXPECT_EQ(kept->parent_path().parent_path(), dir.path());
  EXPECT_TRUE(core::path_text(kept->parent_path().filename()).starts_with("vantora_cap_nhat_"));
  EXPECT_EQ(core::read_file(*kept), bytes);

  // One that is not kept goes with its folder.
  fs::path dropped;
  {
    // Same parent and same version as the kept file, so only the folder's name can keep the two
    // apart.
    auto second = update::InstallerFile::create(dir.path(), "0.2.0");
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(second->path().parent_path(), kept->parent_path());
    ASSERT_TRUE(second->append(bytes));
    dropped = second->path();
  }
  EXPECT_FALSE(fs::exists(dropped.parent_path()));
  EXPECT_EQ(core::read_file(*kept), bytes);

  // A parent that is not there: an error, and nothing made.
  auto failed = update::InstallerFile::create(dir / "absent", "0.2.0");
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().empty());
  EXPECT_FALSE(fs::exists(dir / "absent"));
  // The one entry left is the kept file's folder; a leftover from the dropped file or the failed
  // creation would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(InstallerFile, FolderForItsOwnerAlone) {
#ifdef _WIN32
  // Wine's ntdll exports this name and the one of Windows does not, so there the lookup gives null
  // and the test runs.
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "Wine keeps no access list given to a new folder; it answers its own default";
#endif
  test::ScratchDir dir;
  auto file = update::InstallerFile::create(dir.path(), "0.2.0");
  ASSERT_TRUE(file) << file.error();
  EXPECT_TRUE(owner_only(file->path().parent_path()));
}

}  // namespace
