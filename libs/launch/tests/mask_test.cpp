/*
 * Checks that user names in Windows-style profile paths are replaced by <user> while the rest of
 * the text stays as it was, first on short strings and then on a long log.
 */
#include <gtest/gtest.h>

#include "mask.hpp"

using namespace vnk::launch;

TEST(MaskUserNames, Table) {
  struct Case {
    std::string_view in;
    std::optional<std::string> user;
    std::string_view out;
  };
  const std::optional<std::string> none;
  // Without a known user, a name is masked only if a separator follows it; the known user's name
  // is masked at a quote, line end or text end too. Shared folders such as Public stay unless they
  // are that user. Letter case is ignored for ASCII only: "ĐứC" matches "Đức", but "đức" does not.
  // Users on a server share or after a lone backslash is left alone.
  const Case cases[] = {
      {R"(C:\Users\minh\AppData\Local\x.log)", "Minh", R"(C:\Users\<user>\AppData\Local\x.log)"},
      {R"(C:\Users\minh\AppData\Local\x.log)", none, R"(C:\Users\<user>\AppData\Local\x.log)"},
      {R"(C:\USERS\Minh\)", none, R"(C:\USERS\<user>\)"},
      {R"(C:\Users\Public\Documents)", "Minh", R"(C:\Users\Public\Documents)"},
      {R"(C:\Users\Default\NTUSER.DAT)", none, R"(C:\Users\Default\NTUSER.DAT)"},
      {R"(C:\Users\Default User\x)", none, R"(C:\Users\Default User\x)"},
      {R"(C:\Users\Public\Documents)", "public", R"(C:\Users\<user>\Documents)"},
      {R"(C:\Users\All Users\Start Menu)", none, R"(C:\Users\All Users\Start Menu)"},
      {R"(C:\Users\All Users\Start Menu)", "All Users", R"(C:\Users\<user>\Start Menu)"},
      {R"("C:\Users\Minh")", "Minh", R"("C:\Users\<user>")"},
      {R"("C:\Users\Minh")", "Lan", R"("C:\Users\Minh")"},
      {"C:\\Users\\Minh\r\nnext", none, "C:\\Users\\Minh\r\nnext"},
      {"C:\\Users\\Minh\nnext", "minh", "C:\\Users\\<user>\nnext"},
      {R"(C:\\Users\\Minh\\Games)", none, R"(C:\\Users\\<user>\\Games)"},
      {"D:/users/Minh/mods", none, "D:/users/<user>/mods"},
      {"see /users/Minh/mods", none, "see /users/<user>/mods"},
      {R"(\\server\Users\Minh\x)", none, R"(\\server\Users\Minh\x)"},
      {R"(X\Users\Minh\x)", none, R"(X\Users\Minh\x)"},
      {R"(\Users\Minh\x)", none, R"(\Users\Minh\x)"},
      {R"(\\Users\Minh\x)", none, R"(\\Users\<user>\x)"},
      {R"(C:\UsersX\Minh\)", none, R"(C:\UsersX\Minh\)"},
      {R"(C:\Users)", none, R"(C:\Users)"},
      {R"(C:\Users\)", none, R"(C:\Users\)"},
      {R"(C:\Users\\x)", none, R"(C:\Users\\x)"},
      {"C:\\Users\\Đức", "Đức", "C:\\Users\\<user>"},
      {"C:\\Users\\Đức", "ĐứC", "C:\\Users\\<user>"},
      {"C:\\Users\\Đức", "đức", "C:\\Users\\Đức"},
      {R"(C:\Users\a\x;C:\Users\b\y)", none, R"(C:\Users\<user>\x;C:\Users\<user>\y)"},
      {"\tC:/Users/a/b and \"/Users/c/d\"", none, "\tC:/Users/<user>/b and \"/Users/<user>/d\""},
      {"no paths here, users", "users", "no paths here, users"},
      {"", "Minh", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_user_names(c.in, c.user), c.out) << c.in;
}

TEST(MaskUserNames, LongTextOnePass) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " C:\\Users\\Minh\\AppData ünïcode\r\n";
  const std::string masked = mask_user_names(text, std::string("Minh"));
  EXPECT_EQ(masked.find("Minh"), std::string::npos);
  // Each of the 20000 lines swaps four characters for six, so the text grows by exactly 40000
  // bytes and nothing else may change length.
  EXPECT_EQ(masked.size(), text.size() + 20000 * 2);
}
