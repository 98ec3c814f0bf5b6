/*
 * Pins the strict parser, the writers, the typed getters and the record reader to exact results.
 * Json sorts its keys and OrderedJson keeps them as they came, so several checks write a parsed
 * value back out to show which order and which repeats survived. Error texts are compared whole,
 * so their wording, quotes and numbers are part of what callers get. The record reader passes each
 * known field to a callback by its index in the field list.
 */
#include <gtest/gtest.h>

#include "vnk/core/json.hpp"

using namespace vnk::core;

// \x0b is a vertical tab, which C's isspace accepts but JSON does not count as white space. The
// byte \xff cannot occur in valid UTF-8.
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
  // Space, tab, carriage return and line feed are the four characters JSON allows between tokens.
  auto v = parse_json_strict(" \t\r\n{\"b\": 1, \"a\": [true, null]}\n ");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ((*v)["a"][0], true);
  auto o = parse_json_strict_ordered(R"({"b": 1, "a": 2})");
  ASSERT_TRUE(o.has_value());
  // A sorting value would have given {"a":2,"b":1}.
  EXPECT_EQ(json_compact(*o), R"({"b":1,"a":2})");
  // Same key in two different objects is fine.
  EXPECT_TRUE(parse_json_strict(R"([{"a":1},{"a":2}])").has_value());
}

TEST(StrictJson, DepthLimit) {
  // 200 nested arrays are refused and 100 are read, so the default limit must stay between the
  // two. The brackets are balanced, which leaves depth as the only reason to refuse.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  EXPECT_FALSE(parse_json_strict(deep).has_value());
  std::string ok(100, '[');
  ok += std::string(100, ']');
  EXPECT_TRUE(parse_json_strict(ok).has_value());
}

TEST(JsonWriter, PrettyFormIsExact) {
  // The outer braces become an object because every element is a pair that starts with a string;
  // {1, 2} does not, so it becomes an array.
  Json v = {{"z", "Đội"}, {"a", {1, 2}}, {"e", Json::object()}, {"n", nullptr}};
  // Keys come out sorted, each level is indented by two spaces, an empty object stays on one line,
  // letters beyond ASCII are not escaped, and no line break ends the text.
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
  // -1 is of the right type but out of range, so the text says "invalid value" where the others
  // say "invalid type".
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
  // The unknown key x is skipped without an error, so only a and c reach the callback. Their order
  // is not checked.
  ASSERT_TRUE(read_record(Json::parse(R"({"c": 3, "x": 9, "a": 1})"), "R", fields, set));
  ASSERT_EQ(seen.size(), 2u);
  seen.clear();
  // In an array the position is the field's index. Two values for three fields pass here, but four
  // are too many.
  ASSERT_TRUE(read_record(Json::parse("[1, 2]"), "R", fields, set));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, 1u);
  EXPECT_FALSE(read_record(Json::parse("[1, 2, 3, 4]"), "R", fields, set));
  EXPECT_EQ(read_record(Json("s"), "R", fields, set).error(), "invalid type: string \"s\", expected struct R");
}

TEST(StrictJson, RepeatedKeysKeptWhenAsked) {
  const StrictJsonOptions keep{128, RepeatedKeys::keep};
  auto o = parse_json_strict_ordered(R"({"k": 1, "j": [], "k": {"k": 2, "k": 3}})", keep);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(json_compact(*o), R"({"k":1,"j":[],"k":{"k":2,"k":3}})");
  auto sorted = parse_json_strict(R"({"k": 1, "k": 2})", keep);
  ASSERT_TRUE(sorted.has_value());
  // A sorted object holds a key once, so of the repeated values the later one stays.
  EXPECT_EQ(json_compact(*sorted), R"({"k":2})");
  EXPECT_FALSE(parse_json_strict_ordered(R"({"k": 1, "k": 2})").has_value());
}

TEST(JsonRecord, FieldRulesInBothForms) {
  static constexpr RecordField fields[] = {
      {"a", FieldRule::required}, {"b", FieldRule::defaulted}, {"c", FieldRule::nullable}, {"d", FieldRule::defaulted}};
  // Accepts every value, so any error in the table comes from the reader's own rules.
  const auto ok = [](std::size_t, const OrderedJson&) -> std::expected<void, std::string> { return {}; };
  const auto read = [&](const char* text, ArrayFields array_fields) {
    // Repeats must get past the parser, or it would refuse the text before the reader could name
    // the duplicate field.
    auto v = parse_json_strict_ordered(text, {128, RepeatedKeys::keep});
    EXPECT_TRUE(v.has_value()) << text;
    auto r = read_record(*v, "R", fields, ok, array_fields);
    return r ? std::string("ok") : r.error();
  };
  struct Case {
    const char* text;
    // The number in the message is the index of the first field that may not be left out, not the
    // array's length. For [1], a is given, b at index 1 is defaulted, and c at index 2 is nullable
    // but must be present in this form, hence "invalid length 2". [1, 2, 3] passes because only
    // the defaulted d is absent.
    const char* exact;    // the array holds every field that may not be left out
    // Here only required fields must be present, so [1] passes and [] fails with the missing a.
    const char* leading;  // the array gives the leading fields
  } cases[] = {
      {R"({"a": 1})", "ok", "ok"},
      {R"({"b": 1, "x": 2, "x": 3})", "missing field `a`", "missing field `a`"},
      {R"({"a": 1, "c": null, "c": 2})", "duplicate field `c`", "duplicate field `c`"},
      {"[1, 2, 3]", "ok", "ok"},
      {"[1, 2]", "invalid length 2, expected struct R with 4 elements", "ok"},
      {"[1]", "invalid length 2, expected struct R with 4 elements", "ok"},
      {"[]", "invalid length 0, expected struct R with 4 elements", "missing field `a`"},
      {"[1, 2, 3, 4, 5]", "trailing characters", "invalid length 5, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct R", "invalid type: null, expected struct R"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.text, ArrayFields::exact), c.exact) << c.text;
    EXPECT_EQ(read(c.text, ArrayFields::leading), c.leading) << c.text;
  }
}

TEST(JsonNumbers, IntegerRangesAndReals) {
  EXPECT_EQ(*json_as_i32(Json(-2147483648LL)), INT32_MIN);
  EXPECT_EQ(json_as_i32(Json(2147483648LL)).error(), "invalid value: integer `2147483648`, expected i32");
  // A whole number written as a real is still refused; nothing is converted.
  EXPECT_EQ(json_as_i64(Json(70.0)).error(), "invalid type: floating point `70.0`, expected i64");
  // 2^63, one more than the largest i64, which the value can hold only as unsigned.
  EXPECT_EQ(json_as_i64(Json(9223372036854775808ULL)).error(),
            "invalid value: integer `9223372036854775808`, expected i64");
  struct Case {
    double v;
    const char* text;
  } cases[] = {{12, "12.0"}, {-0.5, "-0.5"}, {0.1, "0.1"}, {1e300, "1e+300"}, {1.0 / 0.0, "null"}};
  for (const Case& c : cases) {
    std::string out;
    // A whole real keeps ".0", so it reads back as a real and not as an integer. JSON has no
    // infinity, so that becomes null.
    append_json_real(out, c.v);
    EXPECT_EQ(out, c.text);
  }
}
