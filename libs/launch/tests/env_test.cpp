/*
 * Checks the small queries that turn machine state, such as environment variables, registry
 * values, drives, processes and links, into text and paths. A fake machine supplies that state,
 * and files and folders live in a scratch folder, so results do not depend on the computer running
 * the tests. Blank text generally becomes no value instead of an empty one.
 */
#include <gtest/gtest.h>

#include "env_queries.hpp"
#include "fake_machine.hpp"
#include "support/game_tree.hpp"
#include "support/links.hpp"
#include "vnk/core/files.hpp"
#include "vnk/platform/program_folders.hpp"

using namespace vnk::launch;
using vnk::platform::FakeMachine;
using vnk::platform::RegValue;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;

TEST(DriveTexts, TrimmedOrNone) {
  EXPECT_EQ(trimmed_or_none(" \t "), std::nullopt);
  EXPECT_EQ(trimmed_or_none("  C:\\Games \n"), fs::path("C:\\Games"));
}

TEST(Environment, Variables) {
  FakeMachine m;
  // With no variables set, the system drive falls back to C:, while the other two have no value.
  EXPECT_EQ(system_drive_root(m.environment), fs::path("C:\\"));
  EXPECT_EQ(vnk::platform::local_app_data_dir(m.environment), std::nullopt);
  EXPECT_EQ(user_name(m.environment), std::nullopt);

  m.environment.set("SystemDrive", "D:\\ ");
  // The leading space survives: unlike the other two, this value is not trimmed.
  m.environment.set("LOCALAPPDATA", " C:\\Users\\A\\AppData\\Local");
  m.environment.set("USERNAME", "  An \n");
  EXPECT_EQ(system_drive_root(m.environment), fs::path("D:\\"));
  EXPECT_EQ(vnk::platform::local_app_data_dir(m.environment), fs::path(" C:\\Users\\A\\AppData\\Local"));
  EXPECT_EQ(user_name(m.environment), "An");
  // A lone 0xFF byte is not valid UTF-8, so the name counts as absent.
  m.environment.set("USERNAME", "\xFF");
  EXPECT_EQ(user_name(m.environment), std::nullopt);
}

TEST(Registry, ValuesAndValueNames) {
  FakeMachine m;
  // Stored under the long hive name, then read below through HKLM and a lower-case value name:
  // both spellings reach the same value.
  m.registry.set("HKEY_LOCAL_MACHINE\\SOFTWARE\\Live Editor\\FC 26", "Game Dir", "  C:\\Games\\FC 26 ");
  m.registry.set("HKLM\\SOFTWARE\\X", "Blank", "   ");
  m.registry.set("HKLM\\SOFTWARE\\X", "Flags", RegValue::dword(26));
  m.registry.set("HKLM\\SOFTWARE\\X", "List", RegValue::multi_sz({"a", "b"}));
  m.registry.set("HKCU\\Software\\X", "One", "1");
  m.registry.set("HKCU\\Software\\X", "Two", "2");
  m.registry.set("HKCR\\Software\\X", "Three", "3");

  EXPECT_EQ(reg_query_value(m.registry, "HKLM\\SOFTWARE\\Live Editor\\FC 26", "game dir"), "C:\\Games\\FC 26");
  EXPECT_EQ(reg_query_value(m.registry, "HKLM\\SOFTWARE\\X", "Blank"), std::nullopt);
  // A DWORD reads as lower-case hex, so 26 gives 0x1a.
  EXPECT_EQ(reg_query_value(m.registry, "HKLM\\SOFTWARE\\X", "Flags"), "0x1a");
  // List items are joined by a backslash and a zero as two characters, not by a NUL.
  EXPECT_EQ(reg_query_value(m.registry, "HKLM\\SOFTWARE\\X", "List"), "a\\0b");
  EXPECT_EQ(reg_query_value(m.registry, "HKLM\\SOFTWARE\\X", "Missing"), std::nullopt);

  const std::vector<std::string> names{"One", "Two"};
  EXPECT_EQ(registry_value_names(m.registry, "HKCU\\Software\\X"), names);
  EXPECT_EQ(registry_value_names(m.registry, "hkey_current_user\\Software\\X"), names);
  // The value set under HKCR above is not listed, and a hive named without a subkey gives no names
  // either.
  EXPECT_TRUE(registry_value_names(m.registry, "HKCR\\Software\\X").empty());
  EXPECT_TRUE(registry_value_names(m.registry, "HKCU").empty());
}

// Desktop comes from the registry and again from the profile, yet is listed once. The DWORD and
// the blank value add no folder; Downloads and Documents come from the profile.
TEST(UserFolders, ShellFoldersThenProfileEachOnce) {
  ScratchDir tmp;
  const fs::path profile = tmp / "Users" / "A";
  for (const char* sub : {"Desktop", "Downloads", "Documents"}) fs::create_directories(profile / vnk::core::path_from_utf8(sub));
  FakeMachine m;
  const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  // The stored text ends in two NUL characters, which must go before the path can equal the
  // profile's.
  m.registry.set(key, "Desktop", RegValue::expand_sz((profile / "Desktop").string() + std::string("\0\0", 2)));
  m.registry.set(key, "Personal", RegValue::dword(1));
  m.registry.set(key, "{374DE290-123F-4565-9164-39C4925E467B}", "  ");
  // The trailing slash must not turn Desktop into a second, different path.
  m.environment.set("USERPROFILE", profile.string() + "/");
  EXPECT_EQ(user_folders(m.registry, m.environment),
            (std::vector<fs::path>{profile / "Desktop", profile / "Downloads", profile / "Documents"}));
}

TEST(Processes, NamesInListedOrder) {
  FakeMachine m;
  m.processes.add("FC27.exe");
  // An entry without a name is left out of the list.
  m.processes.add("");
  m.processes.add("FIFA Mod Manager.exe");
  EXPECT_EQ(running_process_names(m.processes), (std::vector<std::string>{"FC27.exe", "FIFA Mod Manager.exe"}));
}

// Drives are added out of letter order but come back sorted. G's folder does not exist, so G is
// left out; F is removable, so the fixed list drops it.
TEST(Drives, RootsInLetterOrderOnlyExistingFolders) {
  ScratchDir tmp;
  FakeMachine m;
  for (const char* d : {"c", "e", "f"}) fs::create_directories(tmp / d);
  m.drives.add('F', tmp / "f", vnk::platform::DriveType::Removable);
  m.drives.add('C', tmp / "c");
  m.drives.add('E', tmp / "e");
  m.drives.add('G', tmp / "missing");
  // A points at C's folder, which must still appear once.
  m.drives.add('A', tmp / "c");
  EXPECT_EQ(drive_roots(m.drives), (std::vector<fs::path>{tmp / "c", tmp / "e", tmp / "f"}));
  EXPECT_EQ(fixed_drive_roots(m.drives), (std::vector<fs::path>{tmp / "c", tmp / "e"}));
  EXPECT_EQ(drive_root_folder(m.drives, "E:\\"), tmp / "e");
  // A letter the machine lacks comes back as the plain root, not as an error.
  EXPECT_EQ(drive_root_folder(m.drives, "Q:\\"), fs::path("Q:\\"));
}

// Identity counts, not content: b holds the same bytes as a but is another file. A file matches
// itself even when its path goes through "..", while a missing file or a folder does not match.
TEST(HardLinks, SameFileTests) {
  ScratchDir tmp;
  FakeMachine m;
  write_bytes(tmp / "a", "12345");
  write_bytes(tmp / "b", "12345");
  write_bytes(tmp / "short", "123");
  ASSERT_TRUE(m.links.create_hard_link(tmp / "a", tmp / "a_link"));
  // Creating a symbolic link can be refused, on Windows for lack of a privilege, so the check
  // below depends on this result.
  const bool planted_sym = vnk::test::plant_symbolic_link(tmp / "a", tmp / "a_sym");
  fs::create_directories(tmp / "x");
  EXPECT_TRUE(is_hard_link_of(m.links, tmp / "a", tmp / "a"));
  EXPECT_TRUE(is_hard_link_of(m.links, tmp / "a", tmp / "a_link"));
  EXPECT_TRUE(is_hard_link_of(m.links, tmp / "a", tmp / "x" / ".." / "a"));
  EXPECT_FALSE(is_hard_link_of(m.links, tmp / "a", tmp / "b"));
  EXPECT_FALSE(is_hard_link_of(m.links, tmp / "a", tmp / "short"));
  if (planted_sym) {
    EXPECT_FALSE(is_hard_link_of(m.links, tmp / "a", tmp / "a_sym"));
  }
  EXPECT_FALSE(is_hard_link_of(m.links, tmp / "a", tmp / "missing"));
  EXPECT_FALSE(is_hard_link_of(m.links, tmp.path(), tmp.path()));
}

TEST(WindowsVersion, FromTheSystemLine) {
  FakeMachine m;
  EXPECT_EQ(query_windows_version(m.os_version), "Microsoft Windows [Version 10.0.22631.4460]");
  // Line breaks around the text are trimmed; a line with nothing else gives no version.
  m.os_version.line = "\r\nMicrosoft Windows [Version 10.0.26100.1]\r\n";
  EXPECT_EQ(query_windows_version(m.os_version), "Microsoft Windows [Version 10.0.26100.1]");
  m.os_version.line = " \r\n";
  EXPECT_EQ(query_windows_version(m.os_version), std::nullopt);
}

// Failures are keyed by program path, so Launcher.exe, which has no entry, starts. A refused
// elevation gets its own text, a shell failure carries its code, and a system failure passes its
// message through.
TEST(StartProgram, FailureTexts) {
  using vnk::platform::StartFailure;
  FakeMachine m;
  m.programs.failures["/le/uac.exe"] = StartFailure{StartFailure::Kind::ElevationRefused};
  m.programs.failures["/le/shell.exe"] = StartFailure{StartFailure::Kind::ShellExecuteFailed, 31};
  m.programs.failures["/le/missing.exe"] =
      StartFailure{StartFailure::Kind::System, 0, "No such file or directory (os error 2)"};
  EXPECT_EQ(start_program(m.programs, "/le/uac.exe", "/le").error(),
            "Bạn đã bấm Không ở hộp hỏi quyền Admin (UAC), nên Live Editor không mở được.");
  EXPECT_EQ(start_program(m.programs, "/le/shell.exe", "/le").error(), "ShellExecuteW lỗi mã 31");
  EXPECT_EQ(start_program(m.programs, "/le/missing.exe", "/le").error(), "No such file or directory (os error 2)");
  ASSERT_TRUE(start_program(m.programs, "/le/Launcher.exe", "/le"));
  // The three failed attempts are not recorded as started.
  EXPECT_EQ(m.programs.started().size(), 1u);
}
