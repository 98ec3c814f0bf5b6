// The Windows path text functions side by side: one row per path, what each key makes of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vnk/core/files.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::core {
namespace {

namespace fs = std::filesystem;

// An absent value differs from an empty one in the table: "A" has the empty parent "", while "C:\"
// has none.
constexpr std::nullopt_t kNone = std::nullopt;

// The columns differ in what they fold: letter case, kind of separator, separators at the end, the
// "\\?\" prefix and dot pieces. Two paths equal under one key may differ under another, so the
// keys cannot be exchanged.
struct Row {
  const char* path;
  // Always a capital letter with a backslash, and found behind "\\?\" too. The colon must be
  // followed by a separator or the end, so "d:x" has no drive.
  std::optional<std::string> drive;  // path_drive
  // Unlike path_drive, this does not look behind the prefix: "\\?\d:\x" has the drive "D:\" but no
  // letter.
  char letter;                       // drive_letter, 0 for none
  // True for "C:" and "C:\", but not for "\\?\C:\".
  bool drive_root;                   // is_drive_root_text
  // Drops the prefix, turns "/" into "\" and lowers ASCII letters only, so "Đ" stays. Dots and
  // separators at the end remain: "D:/x//" becomes "d:\x\\".
  const char* text_key;              // path_text_key
  // Lowers letters beyond ASCII too and cuts separators at the end, but keeps the prefix and the
  // kind of slash: "D:/x//" becomes "d:/x". Lowering can lengthen the text, as "İ" becomes "i" and
  // a combining dot.
  const char* pack_key;              // pack_path_key
  // Resolves dots by text alone and drops separators at both ends. Going above the top is ignored:
  // "C:\..\.." becomes "c:" and "..\a" becomes "a". A share loses its leading backslashes.
  const char* lexical_key;           // lexical_folder_key
  // Close to the lexical key, but a drive root ends in a backslash and a share keeps its leading
  // pair. The first piece also acts as a root: "Tools\..\..\LE" becomes "tools\le" here and "le"
  // in the lexical key.
  const char* folder_key;            // folder_key_text of the path's text
  // Keeps case, dots and slashes as written and removes only the prefix and separators at the end.
  // A root keeps its separator: "C:\" and "\" stay as they are.
  const char* plain;                 // plain_dir_text of the path's text
  // Cuts the last piece without resolving dots, so "..\X\." gives "..\X". Case and prefix are
  // kept, and a root has no parent.
  std::optional<std::string> parent; // parent_folder
};

// Drive letters, the "\\?\" prefix, UNC shares, separators and dots, letter case, then paths
// without a drive.
const Row kRows[] = {
      {"C:", "C:\\", 'C', true, "c:", "c:", "c:", "c:\\", "C:", kNone},
      {"C:\\", "C:\\", 'C', true, "c:\\", "c:", "c:", "c:\\", "C:\\", kNone},
      {"c:\\le\\", "C:\\", 'C', false, "c:\\le\\", "c:\\le", "c:\\le", "c:\\le", "c:\\le", "c:\\"},
      {"C:\\LE", "C:\\", 'C', false, "c:\\le", "c:\\le", "c:\\le", "c:\\le", "C:\\LE", "C:\\"},
      {"C:\\A", "C:\\", 'C', false, "c:\\a", "c:\\a", "c:\\a", "c:\\a", "C:\\A", "C:\\"},
      {"d:", "D:\\", 'D', true, "d:", "d:", "d:", "d:\\", "d:", kNone},
      {"e:/games", "E:\\", 'E', false, "e:\\games", "e:/games", "e:\\games", "e:\\games", "e:/games", "e:/"},
      {"E:", "E:\\", 'E', true, "e:", "e:", "e:", "e:\\", "E:", kNone},
      {"e:\\x", "E:\\", 'E', false, "e:\\x", "e:\\x", "e:\\x", "e:\\x", "e:\\x", "e:\\"},
      {"C:\\Packs\\A", "C:\\", 'C', false, "c:\\packs\\a", "c:\\packs\\a", "c:\\packs\\a", "c:\\packs\\a", "C:\\Packs\\A", "C:\\Packs"},
      {"C:\\Packs\\A\\\\", "C:\\", 'C', false, "c:\\packs\\a\\\\", "c:\\packs\\a", "c:\\packs\\a", "c:\\packs\\a", "C:\\Packs\\A", "C:\\Packs"},
      {"C:\\Games\\FC 26 Live Editor\\", "C:\\", 'C', false, "c:\\games\\fc 26 live editor\\", "c:\\games\\fc 26 live editor", "c:\\games\\fc 26 live editor", "c:\\games\\fc 26 live editor", "C:\\Games\\FC 26 Live Editor", "C:\\Games"},
      {"c:\\Games", "C:\\", 'C', false, "c:\\games", "c:\\games", "c:\\games", "c:\\games", "c:\\Games", "c:\\"},
      {"d:x", kNone, 0, false, "d:x", "d:x", "d:x", "d:\\x", "d:x", "d:"},
      {"dx:\\a", kNone, 0, false, "dx:\\a", "dx:\\a", "dx:\\a", "dx:\\a", "dx:\\a", "dx:"},
      {"1:\\a", kNone, 0, false, "1:\\a", "1:\\a", "1:\\a", "1:\\a", "1:\\a", "1:"},
      {"E", kNone, 0, false, "e", "e", "e", "e", "E", ""},
      {"\\\\?\\d:\\x", "D:\\", 0, false, "d:\\x", "\\\\?\\d:\\x", "d:\\x", "d:\\x", "d:\\x", "\\\\?\\d:\\"},
      {"\\\\?\\D:\\x", "D:\\", 0, false, "d:\\x", "\\\\?\\d:\\x", "d:\\x", "d:\\x", "D:\\x", "\\\\?\\D:\\"},
      {"\\\\?\\C:\\", "C:\\", 0, false, "c:\\", "\\\\?\\c:", "c:", "c:\\", "C:\\", kNone},
      {"\\\\?\\C:\\LE\\\\", "C:\\", 0, false, "c:\\le\\\\", "\\\\?\\c:\\le", "c:\\le", "c:\\le", "C:\\LE", "\\\\?\\C:\\"},
      {"\\\\?\\D:\\Tools/LE", "D:\\", 0, false, "d:\\tools\\le", "\\\\?\\d:\\tools/le", "d:\\tools\\le", "d:\\tools\\le", "D:\\Tools/LE", "\\\\?\\D:\\Tools"},
      {"\\\\?\\D:/FIFA MOD MANAGER\\Mods/FC26", "D:\\", 0, false, "d:\\fifa mod manager\\mods\\fc26", "\\\\?\\d:/fifa mod manager\\mods/fc26", "d:\\fifa mod manager\\mods\\fc26", "d:\\fifa mod manager\\mods\\fc26", "D:/FIFA MOD MANAGER\\Mods/FC26", "\\\\?\\D:/FIFA MOD MANAGER\\Mods"},
      {"\\\\?\\C:\\Users\\A\\.\\Desktop\\", "C:\\", 0, false, "c:\\users\\a\\.\\desktop\\", "\\\\?\\c:\\users\\a\\.\\desktop", "c:\\users\\a\\desktop", "c:\\users\\a\\desktop", "C:\\Users\\A\\.\\Desktop", "\\\\?\\C:\\Users\\A\\."},
      {"\\\\server\\share", kNone, 0, false, "\\\\server\\share", "\\\\server\\share", "server\\share", "\\\\server\\share", "\\\\server\\share", "\\\\server"},
      {"\\\\Server\\Share\\LE", kNone, 0, false, "\\\\server\\share\\le", "\\\\server\\share\\le", "server\\share\\le", "\\\\server\\share\\le", "\\\\Server\\Share\\LE", "\\\\Server\\Share"},
      {"C:\\Mods\\Pack\\", "C:\\", 'C', false, "c:\\mods\\pack\\", "c:\\mods\\pack", "c:\\mods\\pack", "c:\\mods\\pack", "C:\\Mods\\Pack", "C:\\Mods"},
      {"C:\\Mods\\Pack/\\/", "C:\\", 'C', false, "c:\\mods\\pack\\\\\\", "c:\\mods\\pack", "c:\\mods\\pack", "c:\\mods\\pack", "C:\\Mods\\Pack", "C:\\Mods"},
      {"C:/Mods/Pack", "C:\\", 'C', false, "c:\\mods\\pack", "c:/mods/pack", "c:\\mods\\pack", "c:\\mods\\pack", "C:/Mods/Pack", "C:/Mods"},
      {"D:/x//", "D:\\", 'D', false, "d:\\x\\\\", "d:/x", "d:\\x", "d:\\x", "D:/x", "D:/"},
      {"C:\\Games\\LE\\", "C:\\", 'C', false, "c:\\games\\le\\", "c:\\games\\le", "c:\\games\\le", "c:\\games\\le", "C:\\Games\\LE", "C:\\Games"},
      {"c:/users/a/x/../Desktop", "C:\\", 'C', false, "c:\\users\\a\\x\\..\\desktop", "c:/users/a/x/../desktop", "c:\\users\\a\\desktop", "c:\\users\\a\\desktop", "c:/users/a/x/../Desktop", "c:/users/a/x/.."},
      {"C:\\a\\.\\..\\b", "C:\\", 'C', false, "c:\\a\\.\\..\\b", "c:\\a\\.\\..\\b", "c:\\b", "c:\\b", "C:\\a\\.\\..\\b", "C:\\a\\.\\.."},
      {"C:\\..\\..", "C:\\", 'C', false, "c:\\..\\..", "c:\\..\\..", "c:", "c:\\", "C:\\..\\..", "C:\\.."},
      {"C:\\..\\..\\Users", "C:\\", 'C', false, "c:\\..\\..\\users", "c:\\..\\..\\users", "c:\\users", "c:\\users", "C:\\..\\..\\Users", "C:\\..\\.."},
      {"..\\a", kNone, 0, false, "..\\a", "..\\a", "a", "a", "..\\a", ".."},
      {"Tools\\..\\..\\LE", kNone, 0, false, "tools\\..\\..\\le", "tools\\..\\..\\le", "le", "tools\\le", "Tools\\..\\..\\LE", "Tools\\..\\.."},
      {"..\\X\\.", kNone, 0, false, "..\\x\\.", "..\\x\\.", "x", "x", "..\\X\\.", "..\\X"},
      {"\\", kNone, 0, false, "\\", "", "", "", "\\", kNone},
      {"\\\\\\", kNone, 0, false, "\\\\\\", "", "", "", "\\\\\\", kNone},
      {"D:\\\xC4\x90\xE1\xBB\x92\\\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "D:\\", 'D', false, "d:\\ĐỒ\\ΟΔΟΣ", "d:\\đồ\\οδος", "d:\\ĐỒ\\ΟΔΟΣ", "d:\\ĐỒ\\ΟΔΟΣ", "D:\\ĐỒ\\ΟΔΟΣ", "D:\\ĐỒ"},
      {"D:\\\xC4\xB0", "D:\\", 'D', false, "d:\\İ", "d:\\i\xCC\x87", "d:\\İ", "d:\\İ", "D:\\İ", "D:\\"},
      {"D:\\a\xFF", "D:\\", 'D', false, "d:\\a\xEF\xBF\xBD", "d:\\a\xEF\xBF\xBD", "d:\\a\xEF\xBF\xBD", "d:\\a\xEF\xBF\xBD", "D:\\a\xEF\xBF\xBD", "D:\\"},
      {"/home/user", kNone, 0, false, "\\home\\user", "/home/user", "home\\user", "home\\user", "/home/user", "/home"},
      {"/mnt/e", kNone, 0, false, "\\mnt\\e", "/mnt/e", "mnt\\e", "mnt\\e", "/mnt/e", "/mnt"},
      {"/tmp/Ab/", kNone, 0, false, "\\tmp\\ab\\", "/tmp/ab", "tmp\\ab", "tmp\\ab", "/tmp/Ab", "/tmp"},
      {"/tmp/le/", kNone, 0, false, "\\tmp\\le\\", "/tmp/le", "tmp\\le", "tmp\\le", "/tmp/le", "/tmp"},
      {"/srv/packs/A/", kNone, 0, false, "\\srv\\packs\\a\\", "/srv/packs/a", "srv\\packs\\a", "srv\\packs\\a", "/srv/packs/A", "/srv/packs"},
      {"/A", kNone, 0, false, "\\a", "/a", "a", "a", "/A", "/"},
      {"/", kNone, 0, false, "\\", "", "", "", "/", kNone},
      {"A", kNone, 0, false, "a", "a", "a", "a", "A", ""},
      {"", kNone, 0, false, "", "", "", "", "", kNone},
};

TEST(WindowsPath, KeysOfOnePath) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.path);
    const fs::path path = path_from_utf8(r.path);
    // The functions that take text get the path's own text, not the raw row. In the row with the
    // byte FF the expected text holds U+FFFD in its place.
    const std::string text = path_text(path);
    EXPECT_EQ(path_drive(path), r.drive);
    // The row's 0 stands for no letter and is turned into an empty optional to match the result.
    EXPECT_EQ(drive_letter(r.path), r.letter ? std::optional<char>(r.letter) : std::nullopt);
    EXPECT_EQ(is_drive_root_text(r.path), r.drive_root);
    EXPECT_EQ(path_text_key(path), r.text_key);
    EXPECT_EQ(pack_path_key(path), r.pack_key);
    // The key made from raw text must equal the one made from a path, or the same pack would be
    // known under two keys.
    EXPECT_EQ(pack_text_key(r.path), r.pack_key);
    EXPECT_EQ(lexical_folder_key(path), r.lexical_key);
    EXPECT_EQ(folder_key_text(text), r.folder_key);
    EXPECT_EQ(plain_dir_text(text), r.plain);
    const auto parent = parent_folder(path);
    // The parent is turned into text only when there is one, so an empty parent path is not
    // confused with none.
    EXPECT_EQ(parent ? std::optional<std::string>(path_text(*parent)) : std::nullopt, r.parent);
  }
}

TEST(WindowsPath, APathBeginsWithAFolderWhateverTheCaseOfItsDrive) {
  struct Case {
    const char* path;
    const char* base;
    bool begins;
  };
  // Whole pieces are compared, so "Đội Hình" does not begin with "Đội". Only the drive letter may
  // differ in case; "users" and "Users" differ even on Windows. The rows with drives are built
  // only there, because elsewhere a backslash is an ordinary character in a path.
  const Case cases[] = {
#ifdef _WIN32
      {"c:\\Users\\Đội\\x.zip", "C:\\Users\\Đội", true},
      {"C:\\Users\\Đội\\x.zip", "c:\\Users\\Đội", true},
      {"C:/Users/Đội/x.zip", "C:\\Users\\Đội", true},
      {"C:\\Users\\đội\\x.zip", "C:\\Users\\Đội", false},
      {"C:\\users\\Đội\\x.zip", "C:\\Users\\Đội", false},
      {"D:\\Users\\Đội\\x.zip", "C:\\Users\\Đội", false},
      {"C:\\Users\\Đội Hình\\x.zip", "C:\\Users\\Đội", false},
      {"C:\\Users", "C:\\Users\\Đội", false},
#endif
      {"/home/Đội/x.zip", "/home/Đội", true},
      {"/home/đội/x.zip", "/home/Đội", false},
      {"/home/Đội Hình/x.zip", "/home/Đội", false},
      {"/home", "/home/Đội", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path_begins_with(path_from_utf8(c.path), path_from_utf8(c.base)), c.begins) << c.path << " " << c.base;
}

TEST(WindowsPath, PairsPiecesAndJoins) {
  // same_path ignores the case of ASCII letters, the kind of slash and the prefix, but a separator
  // at the end or a "." piece makes two paths differ.
  EXPECT_TRUE(same_path("D:\\FIFA MOD MANAGER\\Mods\\FC26", "d:\\FIFA Mod Manager\\Mods\\FC26"));
  EXPECT_TRUE(same_path("\\\\?\\D:/Mods", "d:\\mods"));
  EXPECT_FALSE(same_path("D:\\Mods\\FC26\\", "D:\\Mods\\FC26"));
  EXPECT_FALSE(same_path("D:\\Mods\\.\\FC26", "D:\\Mods\\FC26"));
  // Pack keys keep the slashes as written, so these two spellings count as different packs.
  EXPECT_NE(pack_path_key("C:/Mods/Pack"), pack_path_key("C:\\Mods\\Pack"));

  // The letter comes back as a capital and the rest unchanged, with its leading separator. A
  // prefix or a missing separator after the colon gives no split.
  EXPECT_EQ(split_drive("c:\\Games"), (std::pair<char, std::string>{'C', "\\Games"}));
  EXPECT_EQ(split_drive("d:"), (std::pair<char, std::string>{'D', ""}));
  EXPECT_EQ(split_drive("d:x"), std::nullopt);
  EXPECT_EQ(split_drive("\\\\?\\d:\\x"), std::nullopt);

  // Both slashes separate, and runs of them or ones at either end give no empty pieces. The views
  // point into the text passed in, here a literal that outlives them.
  EXPECT_EQ(path_pieces("\\a//b\\\\c/"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(join_relative("/base", "FIFA Mod Manager\\Mods\\FC26"), fs::path("/base/FIFA Mod Manager/Mods/FC26"));
  // A leading separator does not make the second part absolute; the plain "/" operator of
  // std::filesystem would drop "/base" for an absolute path.
  EXPECT_EQ(join_relative("/base", "\\a//b\\\\c/"), fs::path("/base/a/b/c"));
  // With no pieces to add, the base comes back without a separator at its end.
  EXPECT_EQ(join_relative("/base", ""), fs::path("/base"));
}

}  // namespace
}  // namespace vnk::core
