/*
 * Parses JSON text under strict rules, writes it back as text, and reads typed values and records
 * out of parsed documents with readable error messages. Parsing feeds nlohmann's SAX events into a
 * builder that can stop at a repeated key or at too much nesting. The shared logic is in
 * templates, and thin overloads apply it to Json and, in most cases, to OrderedJson. Record
 * reading matches object members by name or array elements by position and passes each value to
 * the caller's setter, which does the conversion. Errors travel as strings in std::expected.
 */
#include "vnk/core/json.hpp"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "texts.hpp"

namespace vnk::core {
namespace {

// Builds a DOM like nlohmann's own SAX DOM parser, but refuses duplicate keys and depth.
template <typename J>
class StrictSax {
 public:
  // Keeps references to root, so root must outlive the builder.
  StrictSax(J& root, const StrictJsonOptions& o)
      : root_(root), max_depth_(o.max_depth), keep_repeated_(o.repeated_keys == RepeatedKeys::keep) {}

  // Each event returns true to go on or false to stop the parser; a false from fail leaves its
  // message in error_.
  bool null() { return put(J(nullptr)); }
  bool boolean(bool b) { return put(J(b)); }
  bool number_integer(typename J::number_integer_t v) { return put(J(v)); }
  bool number_unsigned(typename J::number_unsigned_t v) { return put(J(v)); }
  bool number_float(typename J::number_float_t v, const typename J::string_t&) {
    // Infinity has no JSON form and would be dumped as null, so a number too large for a double is
    // refused instead of stored.
    if (!std::isfinite(v)) return fail(texts::kNumberOutOfRange);
    return put(J(v));
  }
  bool string(typename J::string_t& s) { return put(J(std::move(s))); }
  bool binary(typename J::binary_t&) { return fail(texts::kBinaryValue); }

  bool start_object(std::size_t) { return open(J::object()); }
  bool key(typename J::string_t& k) {
    // The parser reports a key only inside an object, so the stack is not empty here and its top
    // is that object.
    J& obj = *stack_.back();
    if (!keep_repeated_ && obj.contains(k)) return fail(texts::duplicate_field(k));
    // The key is held until the value's own event arrives, when place uses it.
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(J::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // The first message wins, so a later report cannot hide the original cause.
    if (error_.empty()) error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(std::string msg) {
    if (error_.empty()) error_ = std::move(msg);
    return false;
  }
  // Stores a finished value or a new empty container where it belongs and returns its address
  // there: the root if nothing is open, the end of an open array, or the member named by key_ in
  // an open object.
  J* place(J&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    J& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    if constexpr (std::is_same_v<J, OrderedJson>) {
      if (keep_repeated_) {
        // Every member stays, repeated ones included, in text order.
        auto& members = static_cast<OrderedJson::object_t::Container&>(parent.template get_ref<OrderedJson::object_t&>());
        // Appending to the member list directly avoids the lookup of operator[], which would find
        // the earlier member and overwrite it.
        members.emplace_back(std::move(key_), std::move(v));
        return &members.back().second;
      }
    }
    // With repeated keys kept, a Json object still holds one member per name, so the last value
    // wins: {"a":1,"a":2} ends as a = 2.
    auto& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(J&& v) {
    place(std::move(v));
    return true;
  }
  bool open(J&& v) {
    // The stack size is the number of containers open now. With a limit of 2, "[[1]]" passes and
    // "[[[1]]]" fails at the third bracket.
    if (stack_.size() >= max_depth_) return fail(texts::kTooDeep);
    stack_.push_back(place(std::move(v)));
    return true;
  }

  J& root_;
  std::size_t max_depth_;
  bool keep_repeated_;
  // The open containers, outermost first. The pointers stay valid because a container gets no new
  // element while one of its children is open, so its storage does not move under them.
  std::vector<J*> stack_;
  typename J::string_t key_;
  std::string error_;
};


template <typename J>
std::expected<J, std::string> parse_strict(std::string_view text, const StrictJsonOptions& o) {
  // These three bytes are the UTF-8 byte order mark, refused here with its own message before the
  // parser sees the text.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string(texts::kByteOrderMark));
  J root;
  StrictSax<J> sax(root, o);
  bool ok = false;
  try {
    // The last argument makes the parser demand the end of the text after the value, so "1 2" is
    // an error.
    ok = J::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  // The builder's message is preferred; the general one covers a stop that left no message.
  if (!ok) return std::unexpected(sax.error().empty() ? std::string(texts::kInvalidJson) : sax.error());
  return root;
}

template <typename J>
std::string dump(const J& v, int indent) {
  // Non-ASCII characters are written as they are. Invalid UTF-8 is replaced by U+FFFD, where the
  // default handler would throw.
  return v.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace

std::expected<Json, std::string> parse_json_strict(std::string_view text, const StrictJsonOptions& o) {
  return parse_strict<Json>(text, o);
}
std::expected<OrderedJson, std::string> parse_json_strict_ordered(std::string_view text,
                                                                  const StrictJsonOptions& o) {
  return parse_strict<OrderedJson>(text, o);
}

std::string json_pretty(const Json& value) { return dump(value, 2); }
std::string json_pretty(const OrderedJson& value) { return dump(value, 2); }
// A negative indent puts everything on one line without added spaces.
std::string json_compact(const Json& value) { return dump(value, -1); }
std::string json_compact(const OrderedJson& value) { return dump(value, -1); }

// Appends text as a quoted JSON string. Runs without special characters are copied in one piece:
// for a"b the quote at index 1 flushes "a", the escape follows, and the append after the loop adds
// "b".
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;  // where the characters not yet appended start
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the unsigned cast, bytes from 0x80 up could be negative, count as below 0x20 and be
    // escaped; as it is, UTF-8 bytes pass through unchanged.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out.push_back('"');
}


// Appends the shortest text that reads back as the same double. JSON has no NaN or infinity, so
// those become null.
void append_json_real(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buf[32];
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
  // the error code is not looked at.
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  const std::string_view text(buf, static_cast<std::size_t>(end - buf));
  out += text;
  // Keeps a whole number recognizable as a real: 1.0 is printed as "1" and becomes "1.0", while
  // 1e+30 already has an exponent and stays.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

namespace {

// Names the kind of a value, with its content for booleans, numbers and strings, for use in error
// messages. Arrays and objects are named by kind alone.
template <typename J>
std::string describe(const J& v) {
  switch (v.type()) {
    case J::value_t::null: return texts::kNullValue;
    case J::value_t::boolean: return texts::boolean_value(v.template get<bool>());
    case J::value_t::number_integer: return texts::integer_value(v.template get<std::int64_t>());
    case J::value_t::number_unsigned: return texts::integer_value(v.template get<std::uint64_t>());
    case J::value_t::number_float: {
      std::string s;
      append_json_real(s, v.template get<double>());
      return texts::float_value(s);
    }
    case J::value_t::string: {
      std::string out = texts::kStringValue;
      append_json_string(out, v.template get_ref<const std::string&>());
      return out;
    }
    case J::value_t::array: return texts::kSequenceValue;
    case J::value_t::object: return texts::kMapValue;
    default: return texts::kOtherValue;
  }
}

template <typename J>
std::expected<std::string, std::string> as_string(const J& v) {
  if (!v.is_string()) return std::unexpected(invalid_type_text(v, texts::kExpectedString));
  return v.template get<std::string>();
}

template <typename J>
std::expected<bool, std::string> as_bool(const J& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type_text(v, texts::kExpectedBoolean));
  return v.template get<bool>();
}

// A number without fraction or exponent within [lo, hi]; `kind` names the range.
template <typename J>
std::expected<std::int64_t, std::string> as_integer(const J& v, std::int64_t lo, std::int64_t hi,
                                                    std::string_view kind) {
  // This test must come first, because is_number_integer is also true for unsigned values, and
  // reading a large one as int64 would wrap. Only hi is compared, which relies on lo being at most
  // 0 and hi not negative, as in the calls below. For i32, 3000000000 exceeds 2147483647 and is
  // refused.
  if (v.is_number_unsigned()) {
    const auto u = v.template get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int64_t>(u);
    return std::unexpected(texts::integer_not_in(u, kind));
  }
  if (v.is_number_integer()) {
    const auto i = v.template get<std::int64_t>();
    if (i >= lo && i <= hi) return i;
    return std::unexpected(texts::integer_not_in(i, kind));
  }
  return std::unexpected(invalid_type_text(v, kind));
}

template <typename J>
std::expected<double, std::string> as_f64(const J& v) {
  // Integers are accepted too; beyond 2^53 the conversion may round them.
  if (v.is_number()) return v.template get<double>();
  return std::unexpected(invalid_type_text(v, "f64"));
}

// Goes through the members in the object's own order and calls set with the index of the matching
// field. Members that match no field are ignored. If set fails, reading stops there, with the
// earlier fields already handed over.
template <typename J, typename Set>
std::expected<void, std::string> read_object_record(const J& v, std::span<const RecordField> fields, const Set& set) {
  std::vector<bool> given(fields.size(), false);
  for (auto it = v.begin(); it != v.end(); ++it) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != it.key()) continue;
      // A second match is possible when an OrderedJson was parsed with repeated keys kept. Such
      // repeats are refused here for known fields only.
      if (given[i]) return std::unexpected(texts::duplicate_field(fields[i].name));
      given[i] = true;
      if (auto r = set(i, it.value()); !r) return r;
      break;
    }
  }
  // Only required fields are reported as missing; for the others set is simply not called.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!given[i] && fields[i].rule == FieldRule::required)
      return std::unexpected(texts::missing_field(fields[i].name));
  }
  return {};
}

// Element i belongs to fields[i], so the order of the fields is part of the format. More elements
// than fields is an error in both modes, found before set is called.
template <typename J, typename Set>
std::expected<void, std::string> read_array_record(const J& v, std::string_view record_name,
                                                   std::span<const RecordField> fields, const Set& set,
                                                   ArrayFields array_fields) {
  const bool leading = array_fields == ArrayFields::leading;
  if (v.size() > fields.size()) {
    if (leading) return std::unexpected(texts::too_many_elements(v.size()));
    return std::unexpected(std::string(texts::kTrailingCharacters));
  }
  for (std::size_t i = 0; i < v.size(); ++i)
    if (auto r = set(i, v[i]); !r) return r;
  // The fields past the end of the array got no value. In leading mode only a required one is an
  // error; otherwise each must be defaulted. With three fields and one element, the check starts
  // at index 1.
  for (std::size_t i = v.size(); i < fields.size(); ++i) {
    if (leading) {
      if (fields[i].rule == FieldRule::required) return std::unexpected(texts::missing_field(fields[i].name));
    } else if (fields[i].rule != FieldRule::defaulted) {
      return std::unexpected(texts::too_few_elements(i, record_name, fields.size()));
    }
  }
  return {};
}

template <typename J, typename Set>
std::expected<void, std::string> read_any_record(const J& v, std::string_view record_name,
                                                 std::span<const RecordField> fields, const Set& set,
                                                 ArrayFields array_fields) {
  if (v.is_object()) return read_object_record(v, fields, set);
  if (v.is_array()) return read_array_record(v, record_name, fields, set, array_fields);
  return std::unexpected(invalid_type_text(v, texts::expected_record(record_name)));
}

}  // namespace

std::string describe_json_value(const Json& v) { return describe(v); }
std::string describe_json_value(const OrderedJson& v) { return describe(v); }

std::string invalid_type_text(const Json& found, std::string_view expected) {
  return texts::invalid_type(describe_json_value(found), expected);
}
std::string invalid_type_text(const OrderedJson& found, std::string_view expected) {
  return texts::invalid_type(describe_json_value(found), expected);
}

std::expected<std::string, std::string> json_as_string(const Json& v) { return as_string(v); }
std::expected<std::string, std::string> json_as_string(const OrderedJson& v) { return as_string(v); }
std::expected<bool, std::string> json_as_bool(const Json& v) { return as_bool(v); }
std::expected<bool, std::string> json_as_bool(const OrderedJson& v) { return as_bool(v); }

// Parsed non-negative integers arrive as unsigned. A signed value may come from a Json built in
// code, so it is accepted when it is not negative.
std::expected<std::uint64_t, std::string> json_as_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
    return std::unexpected(texts::not_u64(i));
  }
  return std::unexpected(invalid_type_text(v, "u64"));
}

std::expected<std::int64_t, std::string> json_as_i64(const Json& v) {
  return as_integer(v, INT64_MIN, INT64_MAX, "i64");
}
std::expected<std::int64_t, std::string> json_as_i64(const OrderedJson& v) {
  return as_integer(v, INT64_MIN, INT64_MAX, "i64");
}
std::expected<std::int32_t, std::string> json_as_i32(const Json& v) {
  // The range check happens in as_integer, so the narrowing cast below cannot lose anything.
  auto i = as_integer(v, INT32_MIN, INT32_MAX, "i32");
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<std::int32_t>(*i);
}
std::expected<std::int32_t, std::string> json_as_i32(const OrderedJson& v) {
  auto i = as_integer(v, INT32_MIN, INT32_MAX, "i32");
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<std::int32_t>(*i);
}
std::expected<double, std::string> json_as_f64(const Json& v) { return as_f64(v); }
std::expected<double, std::string> json_as_f64(const OrderedJson& v) { return as_f64(v); }

std::expected<void, std::string> read_record(const Json& v, std::string_view record_name,
                                             std::span<const RecordField> fields, const FieldSetter& set,
                                             ArrayFields array_fields) {
  return read_any_record(v, record_name, fields, set, array_fields);
}
std::expected<void, std::string> read_record(const OrderedJson& v, std::string_view record_name,
                                             std::span<const RecordField> fields, const OrderedFieldSetter& set,
                                             ArrayFields array_fields) {
  return read_any_record(v, record_name, fields, set, array_fields);
}
// Shorthand for records without required fields: every name is defaulted, so absent members and
// short arrays pass, while an array longer than the names still fails.
std::expected<void, std::string> read_record(const Json& v, std::string_view record_name,
                                             std::span<const std::string_view> names, const FieldSetter& set) {
  std::vector<RecordField> fields;
  fields.reserve(names.size());
  for (std::string_view n : names) fields.push_back({n, FieldRule::defaulted});
  return read_any_record(v, record_name, fields, set, ArrayFields::leading);
}

}  // namespace vnk::core
