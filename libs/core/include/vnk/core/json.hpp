// Strict JSON reading and the exact writers used for every file and answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vnk::core {

// Objects with keys in ascending byte order (nlohmann's default map).
using Json = nlohmann::json;
// Objects that keep the order in which members were added (declared records).
using OrderedJson = nlohmann::ordered_json;

// What the reader does with a key given twice inside one object.
enum class RepeatedKeys {
  refuse,
  // An ordered value keeps every member in text order, so that a record reader can refuse a
  // repeated field while a map reader lets the later member win; a key-sorted value keeps
  // the later member.
  keep,
};

struct StrictJsonOptions {
  std::size_t max_depth = 128;
  RepeatedKeys repeated_keys = RepeatedKeys::refuse;
};

// Parses exactly one JSON value. Only blanks, tabs, line feeds and carriage returns may
// stand before and after it; a byte-order mark, a duplicate key inside one object (unless
// kept), nesting deeper than max_depth, invalid UTF-8 or trailing text make the input invalid.
std::expected<Json, std::string> parse_json_strict(std::string_view text,
                                                   const StrictJsonOptions& options = {});
std::expected<OrderedJson, std::string> parse_json_strict_ordered(
    std::string_view text, const StrictJsonOptions& options = {});

// Pretty form: two-space indent, "key": value, non-ASCII unescaped, no final line feed.
std::string json_pretty(const Json& value);
std::string json_pretty(const OrderedJson& value);
// Compact form: no blank or line break between tokens, non-ASCII unescaped.
std::string json_compact(const Json& value);
std::string json_compact(const OrderedJson& value);

// Appends `text` as a JSON string (quotes included) to `out`: `"` and `\` escaped, control
// bytes as \b \t \n \f \r or \u00xx, every other byte unchanged.
void append_json_string(std::string& out, std::string_view text);

// Appends a finite real as the shortest decimal text that reads back to the same value, a
// whole number with ".0" (12.0); a real that is not finite as null.
void append_json_real(std::string& out, double value);

// How a reader describes a value it did not expect, e.g. `string "x"`, "integer `1`",
// "floating point `1.5`", "boolean `true`", "null", "a sequence", "a map".
std::string describe_json_value(const Json& value);
std::string describe_json_value(const OrderedJson& value);
// "invalid type: <what was found>, expected <expected>".
std::string invalid_type_text(const Json& found, std::string_view expected);
std::string invalid_type_text(const OrderedJson& found, std::string_view expected);

// Exact-type readers; the error is invalid_type_text with the expected kind. An integer
// must be a number without fraction or exponent within the range.
std::expected<std::string, std::string> json_as_string(const Json& v);
std::expected<std::string, std::string> json_as_string(const OrderedJson& v);
std::expected<bool, std::string> json_as_bool(const Json& v);
std::expected<bool, std::string> json_as_bool(const OrderedJson& v);
std::expected<std::uint64_t, std::string> json_as_u64(const Json& v);
std::expected<std::int64_t, std::string> json_as_i64(const Json& v);
std::expected<std::int64_t, std::string> json_as_i64(const OrderedJson& v);
std::expected<std::int32_t, std::string> json_as_i32(const OrderedJson& v);
std::expected<std::int32_t, std::string> json_as_i32(const Json& v);
std::expected<double, std::string> json_as_f64(const Json& v);
std::expected<double, std::string> json_as_f64(const OrderedJson& v);

// A field of a record, and what a reader does when the text leaves it out.
enum class FieldRule {
  defaulted,  // keeps the caller's default
  nullable,   // may be left out of an object (the caller's default), never out of an exact array
  required,   // must be given
};
struct RecordField {
  std::string_view name;
  FieldRule rule = FieldRule::defaulted;
};

// What a record given as an array does with elements that do not match its fields.
enum class ArrayFields {
  // When the elements end before a required or nullable field, the first such is refused
  // ("invalid length N, expected struct R with K elements", N its index); more elements
  // than fields are refused ("trailing characters").
  exact,
  // The elements give the leading fields and the others count as left out of an object
  // (the first required one is "missing field `f`"); more elements than fields are refused
  // ("invalid length N, expected fewer elements in array", N the element count).
  leading,
};

// Reads a record given either as an object or as an array of its fields' values in
// declared order. `set` receives the field's index and value and returns an error text for
// a value of the wrong type.
// - Object: each key naming a field sets it; other keys are skipped; a field given twice
//   is refused ("duplicate field `f`"); then the first required field left out, in field
//   order, is refused ("missing field `f`").
// - Array: as `array_fields` says.
// - Any other value is refused with invalid_type_text(v, "struct R").
using FieldSetter = std::function<std::expected<void, std::string>(std::size_t, const Json&)>;
using OrderedFieldSetter = std::function<std::expected<void, std::string>(std::size_t, const OrderedJson&)>;
std::expected<void, std::string> read_record(const Json& v, std::string_view record_name,
                                             std::span<const RecordField> fields, const FieldSetter& set,
                                             ArrayFields array_fields = ArrayFields::exact);
std::expected<void, std::string> read_record(const OrderedJson& v, std::string_view record_name,
                                             std::span<const RecordField> fields, const OrderedFieldSetter& set,
                                             ArrayFields array_fields = ArrayFields::exact);
// The same with every field defaulted, the array giving the leading fields.
std::expected<void, std::string> read_record(const Json& v, std::string_view record_name,
                                             std::span<const std::string_view> fields,
                                             const FieldSetter& set);

}  // namespace vnk::core
