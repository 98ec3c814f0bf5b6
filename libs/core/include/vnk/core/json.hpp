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

struct StrictJsonOptions {
  std::size_t max_depth = 128;
};

// Parses exactly one JSON value. Only blanks, tabs, line feeds and carriage returns may
// stand before and after it; a byte-order mark, a duplicate key inside one object, nesting
// deeper than max_depth, invalid UTF-8 or trailing text make the input invalid.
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

// How a reader describes a value it did not expect, e.g. `string "x"`, "integer `1`",
// "floating point `1.5`", "boolean `true`", "null", "a sequence", "a map".
std::string describe_json_value(const Json& value);
// "invalid type: <what was found>, expected <expected>".
std::string invalid_type_text(const Json& found, std::string_view expected);

// Exact-type readers; the error is invalid_type_text with the expected kind.
std::expected<std::string, std::string> json_as_string(const Json& v);
std::expected<bool, std::string> json_as_bool(const Json& v);
std::expected<std::uint64_t, std::string> json_as_u64(const Json& v);
std::expected<std::int64_t, std::string> json_as_i64(const Json& v);
std::expected<double, std::string> json_as_f64(const Json& v);

// Reads a record given either as an object (each key naming a field sets it; unknown keys
// are skipped; absent fields are left to the caller's defaults) or as an array (elements
// give the fields in declared order; fewer elements leave the rest at their defaults; more
// elements than fields are refused). `set` receives the field's index and value and
// returns an error text for a value of the wrong type. Any other JSON value is refused
// with invalid_type_text(v, "struct <record_name>").
using FieldSetter = std::function<std::expected<void, std::string>(std::size_t, const Json&)>;
std::expected<void, std::string> read_record(const Json& v, std::string_view record_name,
                                             std::span<const std::string_view> fields,
                                             const FieldSetter& set);

}  // namespace vnk::core
