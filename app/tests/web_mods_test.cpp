// The web mod list: the document's two forms, the site filter, and the command on a test site.
#include <gtest/gtest.h>

#include "update_harness.hpp"
#include "packs/web_mods.hpp"

using namespace vnk;
using namespace vnk::app;

namespace web_mods_test {

constexpr const char* kSite = "https://vantora.vn/";

// Game, date and the empty slug are fixed, so that the lists below vary just the name, the address
// and the cover.
WebMod mod(std::string name, std::string url, std::optional<std::string> cover = std::nullopt) {
  return WebMod{std::move(name), "FC27", "01/12/2026", std::move(url), "", std::move(cover)};
}

TEST(WebMods, DocumentForms) {
  // Name and address are enough for a mod; the row that leaves out the address is refused.
  const std::string one = R"({"name":"Sao Vàng","url":"https://vantora.vn/mod/sao-vang"})";
  struct Case {
    std::string doc;
    std::optional<std::size_t> count;  // none: refused
  } cases[] = {
      {R"({"mods":[]})", 0},
      {"{}", 0},
      {"[]", 0},
      {" \t\r\n{\"mods\":[" + one + "],\"site\":{\"x\":[1]},\"n\":5} \n", 1},
      {"[[" + one + "," + one + "]]", 2},
      {"[[],[]]", std::nullopt},
      {"[" + one + "]", std::nullopt},
      {"[" + one + "," + one + "]", std::nullopt},
      {R"({"mods":[],"mods":[]})", std::nullopt},
      {R"({"mods":[{"name":"A"}]})", std::nullopt},
      {R"({"mods":[{"name":5,"url":"https://vantora.vn/a"}]})", std::nullopt},
      {R"({"mods":[{"name":"A","url":"https://vantora.vn/a","name":"B"}]})", std::nullopt},
      {R"({"mods":[{"name":"A","url":"https://vantora.vn/a","game":null}]})", std::nullopt},
      {R"({"mods":[["A","FC27","01/12/2026"]]})", std::nullopt},
      {R"({"mods":[["A","FC27","01/12/2026","https://vantora.vn/a","a","https://vantora.vn/c.png","x"]]})", std::nullopt},
      {R"({"mods":null})", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
      {"\"mods\"", std::nullopt},
      {"{} x", std::nullopt},
  };
  // The list stands under "mods" or as the first element of an outer array, so "[[a,b]]" gives 2
  // while "[a]" is refused. A missing "mods" is an empty list, but a null one is an error.
  // Duplicate members are refused, in the document as in a mod.
  for (const Case& c : cases) {
    auto got = read_web_mods(c.doc);
    if (c.count)
      EXPECT_EQ(got ? got->size() : 99u, *c.count) << c.doc << (got ? "" : ": " + got.error());
    else
      EXPECT_FALSE(got) << c.doc;
  }
  // A mod may also be an array in the order name, game, date, address, slug, cover. The last two
  // may be left out, so four to six elements are accepted; the rows above refuse three and seven.
  auto positional = read_web_mods(R"({"mods":[["A","FC27","01/12/2026","https://vantora.vn/a"]]})");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->at(0), mod("A", "https://vantora.vn/a"));
  // Members may come in any order and unknown ones are skipped. A missing game or date becomes
  // empty, and a null cover counts as none, though a null game is refused above. The address "u"
  // passes, as judging addresses is left to the site filter.
  auto full = read_web_mods(R"({"mods":[{"url":"u","name":"N","slug":"s","cover":null,"extra":1}]})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->at(0), (WebMod{"N", "", "", "u", "s", std::nullopt}));
}

TEST(WebMods, TheSiteFilter) {
  std::vector<WebMod> list = {
      mod("   ", "https://vantora.vn/blank"),
      mod("  Có khoảng trắng  ", "https://vantora.vn/a", "https://cdn.other.vn/a.png"),
      mod("Nơi khác", "https://other.vn/b"),
      mod("Không mã hoá", "http://vantora.vn/c"),
      mod("Dấu nháy", "https://vantora.vn/\"x"),
      mod("Tiền tố giả", "https://vantora.vn.evil.test/d"),
      mod("Ảnh nháy", "https://vantora.vn/e", "https://vantora.vn/\".png"),
      mod("Ảnh đúng", "https://vantora.vn/f", "https://vantora.vn/f.png"),
  };
  // Three entries above survive the filter, so these ten bring the list past the number shown and
  // make the cut visible.
  for (int i = 0; i < 10; ++i) list.push_back(mod("Mod " + std::to_string(i), "https://vantora.vn/m" + std::to_string(i)));
  auto kept = keep_site_mods(list, kSite);
  ASSERT_EQ(kept.size(), kWebModsShown);
  // A blank name drops its mod, but spaces around a real name are kept as written. A cover from
  // another host is removed without losing the mod.
  EXPECT_EQ(kept[0], mod("  Có khoảng trắng  ", "https://vantora.vn/a"));
  // A quote in the cover costs just the cover, while a quote in the mod's own address drops the
  // mod.
  EXPECT_EQ(kept[1], mod("Ảnh nháy", "https://vantora.vn/e"));
  EXPECT_EQ(kept[2], mod("Ảnh đúng", "https://vantora.vn/f", "https://vantora.vn/f.png"));
  // The order is kept: three survivors take the places 0 to 2, Mod 0 comes at 3 and so Mod 4 at 7.
  EXPECT_EQ(kept[7].name, "Mod 4");
}

TEST(WebMods, TheCommandOnTheSite) {
  fixtures::UpdateHarness h;
  h.site.put("/app/mods.json",
             {200, R"({"mods":[{"name":"A","game":"FC27","updated":"29/11/2026","url":"https://vantora.vn/a",)"
                   R"("slug":"a","cover":"https://vantora.vn/a.webp"},["B","FC26","","https://vantora.vn/b"]]})",
              "application/json"});
  auto answer = h.call("web_mods");
  ASSERT_TRUE(answer) << answer.error();
  // Both input forms leave as objects with the same member order. B has no cover, and its member
  // is left out rather than sent as null.
  EXPECT_EQ(*answer,
            R"([{"name":"A","game":"FC27","updated":"29/11/2026","url":"https://vantora.vn/a","slug":"a",)"
            R"("cover":"https://vantora.vn/a.webp"},{"name":"B","game":"FC26","updated":"","url":"https://vantora.vn/b","slug":""}])");
  EXPECT_EQ(h.site.last_header("/app/mods.json", "User-Agent"), "Vantora-App");

  // A server that answers with an error status counts as unreachable, and its body is not passed
  // on.
  h.site.put("/app/mods.json", {503, "bảo trì"});
  EXPECT_EQ(fixtures::answer_error(h.call("web_mods")), kWebModsUnreachableText);
  h.site.put("/app/mods.json", {200, R"([{"name":"A","url":"https://vantora.vn/a"}])"});
  const std::string unreadable = fixtures::answer_error(h.call("web_mods"));
  EXPECT_TRUE(unreadable.starts_with(kWebModsUnreadablePrefix)) << unreadable;
  // A reason must follow the prefix.
  EXPECT_GT(unreadable.size(), kWebModsUnreadablePrefix.size());
  // A site that sends the list's address to plain http (or on to nowhere) is unreachable,
  // in the program's words.
  for (const std::string& elsewhere : {std::string("http://127.0.0.1:1/app/mods.json"), std::string("https://127.0.0.1:1/x")}) {
    test::SiteAnswer redirect{302, ""};
    redirect.location = elsewhere;
    h.site.put("/app/mods.json", redirect);
    EXPECT_EQ(fixtures::answer_error(h.call("web_mods")), kWebModsUnreachableText) << elsewhere;
  }
  h.app.services.site.mods_url = "";
  EXPECT_EQ(fixtures::answer_error(h.call("web_mods")), kWebModsUnreachableText);
}

}  // namespace web_mods_test
