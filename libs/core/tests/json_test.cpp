#include <gtest/gtest.h>

#include "vnk/core/json.hpp"

using namespace vnk::core;

TEST(StrictJson, RefusesWhatTheLenientParserAccepts) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"duplicate key", R"({"a": 1, "a": 2})"},
      {"nested duplicate", R"({"o": {"k": 1, "k": 1}})"},
      {"trailing text", "{} x"},
      {"empty", ""},
      {"two values", "1 2"},
      {"invalid utf-8 in string", "\"\xff\""},
      {"leading non-space", "\x0b{}"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_json_strict(c.text).has_value()) << c.name;
}

TEST(StrictJson, AcceptsWhiteSpaceAroundAndKeepsOrderWhenAsked) {
  auto v = parse_json_strict(" \t\r\n{\"b\": 1, \"a\": [true, null]}\n ");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ((*v)["a"][0], true);
  auto o = parse_json_strict_ordered(R"({"b": 1, "a": 2})");
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(json_compact(*o), R"({"b":1,"a":2})");
  // Same key in two different objects is fine.
  EXPECT_TRUE(parse_json_strict(R"([{"a":1},{"a":2}])").has_value());
}

TEST(StrictJson, DepthLimit) {
  std::string deep(200, '[');
  deep += std::string(200, ']');
  EXPECT_FALSE(parse_json_strict(deep).has_value());
  std::string ok(100, '[');
  ok += std::string(100, ']');
  EXPECT_TRUE(parse_json_strict(ok).has_value());
}

TEST(JsonWriter, PrettyFormIsExact) {
  Json v = {{"z", "Đội"}, {"a", {1, 2}}, {"e", Json::object()}, {"n", nullptr}};
  EXPECT_EQ(json_pretty(v), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"e\": {},\n  \"n\": null,\n  \"z\": \"Đội\"\n}");
  OrderedJson o;
  o["z"] = false;
  o["a"] = 1.5;
  EXPECT_EQ(json_pretty(o), "{\n  \"z\": false,\n  \"a\": 1.5\n}");
}

TEST(JsonWriter, StringEscapes) {
  std::string out;
  append_json_string(out, "q\"b\\n\nt\tx\x01\x1f\b\f\rĐ");
  EXPECT_EQ(out, "\"q\\\"b\\\\n\\nt\\tx\\u0001\\u001f\\b\\f\\rĐ\"");
}

TEST(JsonTypes, MismatchTexts) {
  EXPECT_EQ(json_as_bool(Json(1)).error(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(json_as_string(Json(nullptr)).error(), "invalid type: null, expected a string");
  EXPECT_EQ(json_as_bool(Json("x")).error(), "invalid type: string \"x\", expected a boolean");
  EXPECT_EQ(json_as_bool(Json(1.0)).error(), "invalid type: floating point `1.0`, expected a boolean");
  EXPECT_EQ(json_as_u64(Json(-1)).error(), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(*json_as_u64(Json(7)), 7u);
}

TEST(JsonRecord, ObjectAndArrayForms) {
  static constexpr std::string_view fields[] = {"a", "b", "c"};
  std::vector<std::pair<std::size_t, Json>> seen;
  auto set = [&](std::size_t i, const Json& v) -> std::expected<void, std::string> {
    seen.emplace_back(i, v);
    return {};
  };
  ASSERT_TRUE(read_record(Json::parse(R"({"c": 3, "x": 9, "a": 1})"), "R", fields, set));
  ASSERT_EQ(seen.size(), 2u);
  seen.clear();
  ASSERT_TRUE(read_record(Json::parse("[1, 2]"), "R", fields, set));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, 1u);
  EXPECT_FALSE(read_record(Json::parse("[1, 2, 3, 4]"), "R", fields, set));
  EXPECT_EQ(read_record(Json("s"), "R", fields, set).error(), "invalid type: string \"s\", expected struct R");
}
