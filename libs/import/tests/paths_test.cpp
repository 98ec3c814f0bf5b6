/*
 * Checks the gates between archive content and the file system: which entry and folder names may
 * be written, how UnRAR codes become import errors, when the password is handed over, and how
 * paths turn into wide strings and back. The name rules are the same on each platform, so Windows
 * device names are refused elsewhere too. The functions are called directly with literal values,
 * without a real archive.
 */
#include "paths.hpp"

#include <gtest/gtest.h>

#include "unrar.hpp"
#include "vnk/core/files.hpp"

namespace vnk::import {
namespace {

TEST(SafeRelativePath, Verdicts) {
  // A backslash inside a name is allowed, but it separates parts just as a slash does, which is
  // why ..\x and x\CON fail below. Device names match whole parts only: COM10 passes and Com1.dll
  // does not.
  for (const char* safe : {"Main/mm/FIFA Mod Manager.exe", "Main/le/", "COM10", "CONSOLE", "con_x", "a\\b", ".hidden",
                           "Đặc biệt/tệp.txt", "x/COM1x.dll"})
    EXPECT_TRUE(is_safe_relative_path(safe)) << safe;
  for (const char* unsafe : {"", "/x", "\\x", "C:x", "a//b", "a/./b", "../x", "..\\x", "a/b.", "a /b", "x\\CON",
                             "x/nul.txt", "Com1.dll", "LPT³", "com²", "LPT0", "x/aux.tar.gz", "a|b", "a\tb", "a\"b",
                             "a*b", "a?b", "a<b", "a>b", "/", "\\\\", "conin$", "CONOUT$.x"})
    EXPECT_FALSE(is_safe_relative_path(unsafe)) << unsafe;
}

TEST(PackFolderNameRule, Verdicts) {
  EXPECT_TRUE(is_valid_pack_folder_name("Pack Demo"));
  // A pack folder must be a single part, so separators that an entry path may contain are refused
  // here.
  for (const char* bad : {"", ".VNK_Dang_Giai_Nen", "CON", "a/b", "a\\b", "a:b", "Pack."})
    EXPECT_FALSE(is_valid_pack_folder_name(bad)) << bad;
}

TEST(UnrarCodes, NormalisationAndMapping) {
  EXPECT_EQ(known_unrar_code(0), 0);
  for (int c = 10; c <= 24; ++c) EXPECT_EQ(known_unrar_code(c), c);
  for (int c : {-5, 1, 9, 25, 1000}) EXPECT_EQ(known_unrar_code(c), -1);

  const fs::path gone = "/nonexistent-dir/P.rar";
  EXPECT_EQ(import_error_from_unrar(13, 13, "P.rar", gone).message(), ImportError::damaged("P.rar").message());
  EXPECT_EQ(import_error_from_unrar(24, 24, "P.rar", gone).kind, ImportErrorKind::PasswordProtected);
  // Code 15 has two outcomes: a path that does not exist means the archive was not found, whereas
  // the existing /tmp gives an error about opening it.
  EXPECT_EQ(import_error_from_unrar(15, 15, "P.rar", gone).kind, ImportErrorKind::RarNotFound);
  EXPECT_EQ(import_error_from_unrar(15, 15, "tmp", "/tmp").message(), "Không mở được file RAR \"/tmp\": UnRAR ERAR_EOPEN");
  // The first argument is the normalised code and the second the raw one; the message shows the
  // raw 25.
  EXPECT_EQ(import_error_from_unrar(-1, 25, "P.rar", gone).message(),
            "Lỗi thư viện giải nén RAR (mã 25): Không mở được \"P.rar\"");
}

TEST(SupplyPassword, OncePerPassAndOnlyWhenItFits) {
  wchar_t buf[16] = {};
  bool supplied = false, refused = false;
  EXPECT_EQ(supply_archive_password(supplied, refused, buf, 16, "ABC123XYZ9"), 1);
  EXPECT_EQ(std::wstring(buf), L"ABC123XYZ9");
  EXPECT_FALSE(refused);
  // A second request in the same pass means that the password did not fit. Refusing it ends the
  // attempt instead of offering the same password again.
  EXPECT_EQ(supply_archive_password(supplied, refused, buf, 16, "ABC123XYZ9"), -1);
  EXPECT_TRUE(refused);

  // The password has 10 characters and needs 11 units with its terminator, so a buffer of 10 is
  // one short and is refused instead of cut.
  for (long units : {0L, 10L}) {
    supplied = refused = false;
    EXPECT_EQ(supply_archive_password(supplied, refused, buf, units, "ABC123XYZ9"), -1) << units;
    EXPECT_TRUE(refused);
  }
  supplied = refused = false;
  EXPECT_EQ(supply_archive_password(supplied, refused, buf, 16, ""), -1);  // no password configured
  EXPECT_TRUE(refused);
}

TEST(WidePath, NulRefusedAndInvalidBytesRoundTrip) {
  // The explicit length of 10 keeps the NUL and what follows it; a plain literal would end after
  // "/d/a".
  auto nul = to_wide_path(vnk::core::path_from_utf8(std::string("/d/a\0b.rar", 10)));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().kind, ImportErrorKind::Io);
  EXPECT_TRUE(nul.error().message().starts_with("Đường dẫn chứa ký tự NUL không hợp lệ: \"/d/a"));

#ifdef _WIN32
  // Windows names are UTF-16: the name that is not valid Unicode there is a lone surrogate.
  const std::vector<fs::path> paths = {core::path_from_utf8("/d/Bản Mod.part1.rar"), fs::path(L"/d/P\xD800.rar")};
#else
  const std::vector<fs::path> paths = {"/d/Bản Mod.part1.rar", "/d/P\xff\xc3.rar", "/d/\xe1\xba.x"};
#endif
  for (const auto& p : paths) {
    auto w = to_wide_path(p);
    ASSERT_TRUE(w) << core::path_text(p);
    EXPECT_EQ(path_from_wide(*w), p) << core::path_text(p);
  }
  EXPECT_EQ(*to_wide_path(core::path_from_utf8("/d/Bản")), L"/d/Bản");
}

}  // namespace
}  // namespace vnk::import
