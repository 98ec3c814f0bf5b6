/*
 * Checks that one field declaration per struct drives building JSON values, reading them back,
 * writing text and normalising. VNK_RECORD ties a struct to a rule for arrays and a list of
 * fields, and the tests then hand plain structs or parsed JSON to to_value, read_record_value,
 * write_text and normalize_record. Reading returns either the record or a message, and the
 * messages are compared as whole strings, so a change of wording in the reader breaks these tests.
 * The tests share only the type declarations and can run in any order.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "vnk/core/record_fields.hpp"

namespace record_fields_test {

using namespace vnk::core;

// A date kept as one number and written as [year, month].
struct Month {
  int number = 0;  // year * 12 + month - 1
  bool operator==(const Month&) const = default;
};
struct MonthPair {
  // Sets out only after both elements have been read, so a failed read leaves the caller's month
  // as it was.
  template <class J>
  static RecordResult read(const J& v, Month& out) {
    // This check comes before v[0] and v[1] are used. The input [2026] stops here, which gives the
    // "not a month" text expected below.
    if (!v.is_array() || v.size() != 2) return std::unexpected(std::string("not a month"));
    std::int32_t year = 0, month = 0;
    // The integer reader's own error is passed on unchanged, so [2026, 1.5] reports that i32 was
    // expected and not that the month was bad.
    if (auto r = read_value(v[0], year); !r) return r;
    if (auto r = read_value(v[1], month); !r) return r;
    out.number = year * 12 + month - 1;
    return {};
  }
  template <class J>
  static J to_value(const Month& m) {
    // The reverse of read: 2026 * 12 + 7 = 24319 divides into 2026 with 7 left over, and adding 1
    // gives [2026, 8].
    return J::array({m.number / 12, m.number % 12 + 1});
  }
};

// The member initialisers double as the defaults for absent optional fields: {"id":4} reads as id
// 4 with the label "none".
struct Inner {
  std::int64_t id = 0;
  std::string label = "none";
  bool operator==(const Inner&) const = default;
};
struct Outer {
  std::string zeta;
  // Declared nullable below, so a JSON null is accepted here and the optional can stay empty.
  std::optional<Inner> inner;
  std::vector<Inner> list;
  double ratio = 0.5;
  // Month is not a record itself; field<MonthPair> in the declaration below supplies its reading
  // and writing.
  Month since;
  bool operator==(const Outer&) const = default;
};
// The map is keyed by number, not by text, so written keys come in numeric order, with -2 before
// 5.
struct Book {
  std::map<std::int32_t, Inner> by_id;
  std::string title;
  bool operator==(const Book&) const = default;
};

// Removes spaces at the end only. The empty test must come before back(), since a string made only
// of spaces is used up entirely.
void trim_label(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}
void lower_zeta(std::string& s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, and char may be signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The order of the fields sets both the array positions and the key order of OrderedJson. An Outer
// array may stop early, but a sixth element is refused because only five fields are declared. An
// Inner array must at least hold its required id: [1] reads and [] does not.
VNK_RECORD(Inner, ArrayFields::exact, field("id", FieldRule::required, &Inner::id),
           field("label", &Inner::label).normalized_by(trim_label))
VNK_RECORD(Outer, ArrayFields::leading, field("zeta", &Outer::zeta).normalized_by(lower_zeta),
           field("inner", FieldRule::nullable, &Outer::inner), field("list", &Outer::list),
           field("ratio", &Outer::ratio), field<MonthPair>("since", &Outer::since))
VNK_RECORD(Book, ArrayFields::exact, field("by_id", &Book::by_id), field("title", FieldRule::required, &Book::title))

TEST(RecordFields, ValuesKeepDeclaredOrderAndReadBack) {
  const Outer o{"Z", Inner{7, "x"}, {Inner{1, "a"}, Inner{2, "b"}}, 2.0, Month{2026 * 12 + 7}};
  const OrderedJson ordered = to_value<OrderedJson>(o);
  EXPECT_EQ(json_compact(ordered),
            R"({"zeta":"Z","inner":{"id":7,"label":"x"},"list":[{"id":1,"label":"a"},{"id":2,"label":"b"}],)"
            R"("ratio":2.0,"since":[2026,8]})");
  // Json sorts its keys, so the same record starts with inner and ends with zeta; OrderedJson
  // above keeps the declared order.
  EXPECT_EQ(json_compact(to_value<Json>(o)),
            R"({"inner":{"id":7,"label":"x"},"list":[{"id":1,"label":"a"},{"id":2,"label":"b"}],)"
            R"("ratio":2.0,"since":[2026,8],"zeta":"Z"})");
  EXPECT_EQ(read_record_value<Outer>(ordered), o);
  EXPECT_EQ(read_record_value<Outer>(to_value<Json>(o)), o);
  // The text writer lays a record out as the pretty JSON writer does.
  std::string text;
  // The label holds a non-ASCII letter and a newline, so the two writers must agree on escaping as
  // well as on layout.
  write_text(text, Inner{3, "é\n"}, 0);
  EXPECT_EQ(text, json_pretty(to_value<OrderedJson>(Inner{3, "é\n"})));
}

TEST(RecordFields, ReadingFollowsEachRecordsDeclaration) {
  struct Case {
    const char* text;
    const char* error;  // empty: reads
  } cases[] = {
      {R"({"zeta":"a"})", ""},
      {R"(["a", null, [[1]], 1])", ""},  // leading fields; a nested exact record of its required field
      {R"(["a", null, [[]]])", "invalid length 0, expected struct Inner with 2 elements"},
      {R"(["a", null, [], 1, [2026, 1], 9])", "invalid length 6, expected fewer elements in array"},
      {R"({"inner":{"label":"x"}})", "missing field `id`"},
      {R"({"inner":5})", "invalid type: integer `5`, expected struct Inner"},
      {R"({"list":{}})", "invalid type: a map, expected a sequence"},
      {R"({"ratio":"1"})", "invalid type: string \"1\", expected f64"},
      {R"({"since":[2026]})", "not a month"},
      {R"({"since":[2026, 1.5]})", "invalid type: floating point `1.5`, expected i32"},
      {R"("x")", "invalid type: string \"x\", expected struct Outer"},
  };
  for (const Case& c : cases) {
    // Each text has to be valid JSON, so that an error found below comes from reading the record
    // and not from parsing.
    auto v = parse_json_strict(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    auto r = read_record_value<Outer>(*v);
    // Success is turned into an empty string, so one comparison covers both outcomes and an
    // unexpected error shows its message.
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.text;
  }
  // Fields missing from the input keep their member initialisers, in the nested record as well as
  // in the outer one.
  auto defaults = read_record_value<Outer>(Json::parse(R"({"inner":{"id":4}})"));
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->inner, (Inner{4, "none"}));
  EXPECT_EQ(defaults->ratio, 0.5);
}

TEST(RecordFields, MapKeysAreExactlyDecimalIntegers) {
  // Two messages divide the bad keys. A key that starts with neither a digit nor a minus is not
  // taken as a number at all, while "-", "01" and "1x" start like one and then fail. 2147483648 is
  // well formed but one above the largest 32-bit value.
  struct Case {
    const char* key;
    const char* error;  // empty: reads
  } cases[] = {
      {"12", ""},
      {"-3", ""},
      {"0", ""},
      {"", "invalid value: expected key to be a number in quotes"},
      {"+1", "invalid value: expected key to be a number in quotes"},
      {" 1", "invalid value: expected key to be a number in quotes"},
      {"-", "invalid number: -"},
      {"01", "invalid number: 01"},
      {"1x", "invalid number: 1x"},
      {"2147483648", "invalid value: integer `2147483648`, expected i32"},
  };
  for (const Case& c : cases) {
    OrderedJson v = OrderedJson::object();
    v["title"] = "t";
    // Indexing a missing "by_id" creates it as an object, and the nested braces build {"id":1}, so
    // only the key differs between cases.
    v["by_id"][c.key] = {{"id", 1}};
    auto r = read_record_value<Book>(v);
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.key;
  }
  // A key given twice: the later record wins; the text lists keys in order.
  auto twice = parse_json_strict_ordered(R"({"title":"t","by_id":{"5":{"id":1},"-2":{"id":3},"5":{"id":2}}})",
                                         {128, RepeatedKeys::keep});
  ASSERT_TRUE(twice.has_value());
  // The parser was told to keep repeated keys, so both records under "5" reach this call, and the
  // one with id 2 replaces the one with id 1.
  auto book = read_record_value<Book>(*twice);
  ASSERT_TRUE(book.has_value());
  std::string text;
  write_text(text, *book, 0);
  EXPECT_EQ(text,
            "{\n  \"by_id\": {\n    \"-2\": {\n      \"id\": 3,\n      \"label\": \"none\"\n    },\n"
            "    \"5\": {\n      \"id\": 2,\n      \"label\": \"none\"\n    }\n  },\n  \"title\": \"t\"\n}");
}

TEST(RecordFields, NormalisingTouchesOnlyFieldsThatAskForIt) {
  Outer o{"MiXed", Inner{1, "a  "}, {}, 1.0, {}};
  normalize_record(o);
  EXPECT_EQ(o.zeta, "mixed");
  EXPECT_EQ(o.inner->label, "a  ");  // nested records are the caller's to normalise
  // The nested record is normalised by its own declaration, where trim_label turns "a  " into "a".
  normalize_record(*o.inner);
  EXPECT_EQ(o.inner->label, "a");
}

}  // namespace record_fields_test
