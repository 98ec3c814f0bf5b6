/*
 * Checks the text that passes between the desktop host and its pages: dropped files turned from a
 * URI list into paths and then into JSON, events and replies wrapped as script statements, and the
 * script that publishes the shell object. The functions are called directly with literal input and
 * need no window or running host. Most expectations compare whole strings, so a change in quoting
 * or key names shows up here.
 */
#include <gtest/gtest.h>

#include "../src/shell_script.hpp"
#include "vnk/core/json.hpp"
#include "vnk/shell/drop_paths.hpp"

using namespace vnk;
using namespace vnk::shell;

// Lines may end in CRLF or a bare LF. Percent escapes are decoded to UTF-8 bytes, so %C3%A0
// becomes à, and a trailing slash is kept. An empty host or localhost is accepted; another host,
// another scheme, a comment or a path with a decoded NUL byte yields no entry, without spoiling
// the other lines.
TEST(DropPaths, FileAddressesOfAUriList) {
  struct Case {
    const char* list;
    std::vector<std::string> want;
  } cases[] = {
      {"file:///home/an/Sao%20V%C3%A0ng.part01.rar\r\nfile:///home/an/mods/\r\n",
       {"/home/an/Sao Vàng.part01.rar", "/home/an/mods/"}},
      {"# comment\nfile:///a\n\nhttps://example.com/x.rar\nfile://localhost/b\n", {"/a", "/b"}},
      {"file://otherhost/share/x.rar\r\n", {}},
      {"file:///nul%00byte\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(paths_from_uri_list(c.list), c.want) << c.list;
  EXPECT_EQ(drop_payload({"C:\\Mods\\a \"b\".rar"}), R"({"paths":["C:\\Mods\\a \"b\".rar"]})");
  EXPECT_EQ(drop_payload({}), R"({"paths":[]})");
}

// Events and answers go into pages as script text: the payload is always a quoted string
// literal, whatever it holds.
TEST(DesktopScript, StatementsQuoteWhatTheyCarry) {
  // The payload is escaped twice: it is JSON already, and it is then quoted as a string. The two
  // backslashes in the JSON text therefore become four in the statement.
  EXPECT_EQ(dispatch_statement("save-changed", R"({"path":"C:\\x</script>"})"),
            R"(window.__VNK_SHELL_DISPATCH__ && window.__VNK_SHELL_DISPATCH__("save-changed", "{\"path\":\"C:\\\\x</script>\"}");)");
  // The command's answer is JSON text and is placed under "value" as it is, so the text null
  // becomes a JSON null and not the string "null". An error is plain text and gets quoted.
  EXPECT_EQ(reply_statement(7, reply_json(std::string("null"))),
            R"(window.__VNK_SHELL_REPLY__ && window.__VNK_SHELL_REPLY__(7, "{\"value\":null}");)");
  EXPECT_EQ(reply_json(std::unexpected(std::string("Lỗi \"x\"\n"))), "{\"error\":\"Lỗi \\\"x\\\"\\n\"}");
  auto parsed = core::parse_json_strict(reply_json(std::string(R"({"a":[1,"Đ"]})")));
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["value"]["a"][1], "Đ");
}

// Both hosts give pages the same object; only the transport differs.
TEST(DesktopScript, BothTransportsPublishTheSameContract) {
  for (auto t : {ScriptTransport::Http, ScriptTransport::WebKit}) {
    std::string js = shell_script(t, "overlay-app", "0.1.24", "/vnk");
    for (const char* member : {"windowLabel: label", "imageBase: imageBase", "invoke: function", "listen: function",
                               "appVersion: function", "'drag-enter', 'drag-over', 'drag-leave', 'drag-drop'",
                               "var label = \"overlay-app\";", "Object.freeze("})
      EXPECT_NE(js.find(member), std::string::npos) << member;
  }
  // The reply function belongs to the WebKit transport, and the HTTP script must not mention
  // WebKit's messageHandlers.
  EXPECT_NE(shell_script(ScriptTransport::WebKit, "main", "1", "").find("__VNK_SHELL_REPLY__"), std::string::npos);
  EXPECT_EQ(shell_script(ScriptTransport::Http, "main", "1", "").find("messageHandlers"), std::string::npos);
  // A label cannot leave its string literal.
  EXPECT_NE(shell_script(ScriptTransport::Http, "a\";alert(1);\"", "1", "").find(R"("a\";alert(1);\"")"), std::string::npos);
}
