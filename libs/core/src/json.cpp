#include "vnk/core/json.hpp"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "texts.hpp"

namespace vnk::core {
namespace {

// Builds a DOM like nlohmann's own SAX DOM parser, but refuses duplicate keys and depth.
template <typename J>
class StrictSax {
 public:
  StrictSax(J& root, std::size_t max_depth) : root_(root), max_depth_(max_depth) {}

  bool null() { return put(J(nullptr)); }
  bool boolean(bool b) { return put(J(b)); }
  bool number_integer(typename J::number_integer_t v) { return put(J(v)); }
  bool number_unsigned(typename J::number_unsigned_t v) { return put(J(v)); }
  bool number_float(typename J::number_float_t v, const typename J::string_t&) {
    if (!std::isfinite(v)) return fail(texts::kNumberOutOfRange);
    return put(J(v));
  }
  bool string(typename J::string_t& s) { return put(J(std::move(s))); }
  bool binary(typename J::binary_t&) { return fail(texts::kBinaryValue); }

  bool start_object(std::size_t) { return open(J::object()); }
  bool key(typename J::string_t& k) {
    J& obj = *stack_.back();
    if (obj.contains(k)) return fail(texts::duplicate_field(k));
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
    if (error_.empty()) error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(std::string msg) {
    if (error_.empty()) error_ = std::move(msg);
    return false;
  }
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
    auto& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(J&& v) {
    place(std::move(v));
    return true;
  }
  bool open(J&& v) {
    if (stack_.size() >= max_depth_) return fail(texts::kTooDeep);
    stack_.push_back(place(std::move(v)));
    return true;
  }

  J& root_;
  std::size_t max_depth_;
  std::vector<J*> stack_;
  typename J::string_t key_;
  std::string error_;
};


template <typename J>
std::expected<J, std::string> parse_strict(std::string_view text, const StrictJsonOptions& o) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string(texts::kByteOrderMark));
  J root;
  StrictSax<J> sax(root, o.max_depth);
  bool ok = false;
  try {
    ok = J::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!ok) return std::unexpected(sax.error().empty() ? std::string(texts::kInvalidJson) : sax.error());
  return root;
}

template <typename J>
std::string dump(const J& v, int indent) {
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
std::string json_compact(const Json& value) { return dump(value, -1); }
std::string json_compact(const OrderedJson& value) { return dump(value, -1); }

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;  // where the characters not yet appended start
  for (std::size_t i = 0; i < text.size(); ++i) {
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

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return texts::kNullValue;
    case Json::value_t::boolean: return texts::boolean_value(v.get<bool>());
    case Json::value_t::number_integer: return texts::integer_value(v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return texts::integer_value(v.get<std::uint64_t>());
    case Json::value_t::number_float: {
      double d = v.get<double>();
      std::string s = fmt::format("{}", d);
      if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
      return texts::float_value(s);
    }
    case Json::value_t::string: {
      std::string out = texts::kStringValue;
      append_json_string(out, v.get_ref<const std::string&>());
      return out;
    }
    case Json::value_t::array: return texts::kSequenceValue;
    case Json::value_t::object: return texts::kMapValue;
    default: return texts::kOtherValue;
  }
}

std::string invalid_type_text(const Json& found, std::string_view expected) {
  return texts::invalid_type(describe_json_value(found), expected);
}

std::expected<std::string, std::string> json_as_string(const Json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type_text(v, texts::kExpectedString));
  return v.get<std::string>();
}
std::expected<bool, std::string> json_as_bool(const Json& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type_text(v, texts::kExpectedBoolean));
  return v.get<bool>();
}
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
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    return std::unexpected(texts::not_i64(u));
  }
  return std::unexpected(invalid_type_text(v, "i64"));
}
std::expected<double, std::string> json_as_f64(const Json& v) {
  if (v.is_number()) return v.get<double>();
  return std::unexpected(invalid_type_text(v, "f64"));
}

std::expected<void, std::string> read_record(const Json& v, std::string_view record_name,
                                             std::span<const std::string_view> fields,
                                             const FieldSetter& set) {
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == it.key()) {
          if (auto r = set(i, it.value()); !r) return r;
          break;
        }
      }
    }
    return {};
  }
  if (v.is_array()) {
    if (v.size() > fields.size())
      return std::unexpected(texts::too_many_elements(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i)
      if (auto r = set(i, v[i]); !r) return r;
    return {};
  }
  return std::unexpected(invalid_type_text(v, texts::expected_record(record_name)));
}

}  // namespace vnk::core
