// Records declared once: a record type lists its fields (JSON name, what a reader does when
// the field is left out, the member) and one reader, one value builder, one pretty text
// writer and one normaliser walk that list.
//
// A record is declared in its own type's namespace, where the reader finds it:
//
//   VNK_RECORD(Point, core::ArrayFields::exact,
//              core::field("x", core::FieldRule::required, &Point::x),
//              core::field("label", &Point::label));
//
// Members may be strings, booleans, 32- and 64-bit integers, reals, other records, and
// optionals, vectors and integer-keyed maps of those. A member whose JSON form is not the
// plain form of its type names a codec (see PlainValue).
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "vnk/core/json.hpp"

namespace vnk::core {

using RecordResult = std::expected<void, std::string>;

// The plain JSON form of a member's type. Another codec is a type with
//   template <class J> static RecordResult read(const J& value, M& member);
//   template <class J> static J to_value(const M& member);
struct PlainValue {};

// One field: its JSON name, what a reader does when it is left out, the member, and what
// the normaliser does to the value (nothing when null).
template <class T, class M, class Codec = PlainValue>
struct Field {
  using Member = M;
  using Coding = Codec;
  std::string_view name;
  FieldRule rule;
  M T::*ptr;
  void (*normalize)(M&) = nullptr;

  // The same field with `fn` bringing its value into the program's form.
  constexpr Field normalized_by(void (*fn)(M&)) const {
    Field f = *this;
    f.normalize = fn;
    return f;
  }
};

template <class Codec = PlainValue, class T, class M>
constexpr Field<T, M, Codec> field(std::string_view name, FieldRule rule, M T::*ptr) {
  return {name, rule, ptr};
}
// A defaulted field: left out, it keeps the record's default.
template <class Codec = PlainValue, class T, class M>
constexpr Field<T, M, Codec> field(std::string_view name, M T::*ptr) {
  return {name, FieldRule::defaulted, ptr};
}

template <class T, class... F>
struct RecordSchema {
  std::string_view name;
  ArrayFields array_fields;
  std::tuple<F...> fields;
};

template <class T, class... F>
constexpr RecordSchema<T, F...> make_record_schema(std::string_view name, ArrayFields array_fields, F... fields) {
  return {name, array_fields, std::tuple<F...>(fields...)};
}

// Declares the record `Type` (named `Type` in reader errors) with how its array form is
// read and its fields in order. Used in the namespace of `Type`.
#define VNK_RECORD(Type, array_fields, ...)                                             \
  constexpr auto record_schema(std::type_identity<Type>) {                              \
    return ::vnk::core::make_record_schema<Type>(#Type, array_fields, __VA_ARGS__);     \
  }

template <class T>
concept Record = requires { record_schema(std::type_identity<T>{}); };

template <Record T>
inline constexpr auto kRecordSchema = record_schema(std::type_identity<T>{});

template <Record T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::decay_t<decltype(kRecordSchema<T>.fields)>>;

template <Record T>
constexpr auto record_fields() {
  return std::apply([](const auto&... f) { return std::array<RecordField, sizeof...(f)>{{{f.name, f.rule}...}}; },
                    kRecordSchema<T>.fields);
}

// ---- reading ----

template <class Out, class Read>
RecordResult assign_read(Out& out, Read&& read) {
  if (!read) return std::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}

template <class J> RecordResult read_value(const J& v, std::string& out) { return assign_read(out, json_as_string(v)); }
template <class J> RecordResult read_value(const J& v, bool& out) { return assign_read(out, json_as_bool(v)); }
template <class J> RecordResult read_value(const J& v, std::int64_t& out) { return assign_read(out, json_as_i64(v)); }
template <class J> RecordResult read_value(const J& v, std::int32_t& out) { return assign_read(out, json_as_i32(v)); }
template <class J> RecordResult read_value(const J& v, double& out) { return assign_read(out, json_as_f64(v)); }
template <class J, class T>
RecordResult read_value(const J& v, std::optional<T>& out);
template <class J, class T>
RecordResult read_value(const J& v, std::vector<T>& out);
template <class J, class K, class V>
RecordResult read_value(const J& v, std::map<K, V>& out);
template <class J, Record T>
RecordResult read_value(const J& v, T& out);

template <class J, class T>
RecordResult read_value(const J& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  T value{};
  if (auto r = read_value(v, value); !r) return r;
  out = std::move(value);
  return {};
}

template <class J, class T>
RecordResult read_value(const J& v, std::vector<T>& out) {
  if (!v.is_array()) return std::unexpected(invalid_type_text(v, "a sequence"));
  out.clear();
  out.reserve(v.size());
  for (const J& e : v) {
    T value{};
    if (auto r = read_value(e, value); !r) return r;
    out.push_back(std::move(value));
  }
  return {};
}

// A map key: exactly the decimal text of an integer of K's range.
template <class K>
std::expected<K, std::string> parse_record_key(std::string_view key) {
  if (key.empty() || !(key[0] == '-' || (key[0] >= '0' && key[0] <= '9')))
    return std::unexpected(std::string("invalid value: expected key to be a number in quotes"));
  const std::string_view digits = key[0] == '-' ? key.substr(1) : key;
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
    return std::unexpected(std::string("invalid number: ") + std::string(key));
  K out{};
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
  if (ec == std::errc::result_out_of_range) {
    return std::unexpected("invalid value: integer `" + std::string(key) + "`, expected " +
                           (sizeof(K) == 4 ? "i32" : "i64"));
  }
  if (ec != std::errc() || end != key.data() + key.size())
    return std::unexpected(std::string("invalid number: ") + std::string(key));
  return out;
}

// A key given twice: the later member's value replaces the earlier one.
template <class J, class K, class V>
RecordResult read_value(const J& v, std::map<K, V>& out) {
  if (!v.is_object()) return std::unexpected(invalid_type_text(v, "a map"));
  out.clear();
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto key = parse_record_key<K>(it.key());
    if (!key) return std::unexpected(std::move(key.error()));
    V value{};
    if (auto r = read_value(it.value(), value); !r) return r;
    out.insert_or_assign(*key, std::move(value));
  }
  return {};
}

template <class F, class J, class M>
RecordResult read_field_value(const J& v, M& slot) {
  if constexpr (std::is_same_v<typename F::Coding, PlainValue>) {
    return read_value(v, slot);
  } else {
    return F::Coding::read(v, slot);
  }
}

template <class J, class T, std::size_t... I>
RecordResult read_field(const J& v, T& out, std::size_t index, std::index_sequence<I...>) {
  RecordResult r;
  (void)((index == I ? (r = read_field_value<std::tuple_element_t<I, std::decay_t<decltype(kRecordSchema<T>.fields)>>>(
                            v, out.*(std::get<I>(kRecordSchema<T>.fields).ptr)),
                        true)
                     : false) ||
         ...);
  return r;
}

// Starts from the record's defaults; see core::read_record for what is accepted.
template <class J, Record T>
RecordResult read_value(const J& v, T& out) {
  static constexpr auto fields = record_fields<T>();
  out = T{};
  return read_record(
      v, kRecordSchema<T>.name, fields,
      [&out](std::size_t i, const J& f) { return read_field(f, out, i, std::make_index_sequence<kFieldCount<T>>{}); },
      kRecordSchema<T>.array_fields);
}

// The record of a JSON value.
template <Record T, class J>
std::expected<T, std::string> read_record_value(const J& v) {
  T out{};
  if (auto r = read_value(v, out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

// ---- values: J::object() members in declared order (ordered J) or by key (Json) ----

template <class J>
J to_value(const std::string& v) {
  return v;
}
template <class J>
J to_value(bool v) {
  return v;
}
template <class J>
J to_value(double v) {
  return std::isfinite(v) ? J(v) : J(nullptr);
}
template <class J, class I>
  requires std::is_integral_v<I>
J to_value(I v) {
  return static_cast<std::int64_t>(v);
}
template <class J, class T>
J to_value(const std::optional<T>& v);
template <class J, class T>
J to_value(const std::vector<T>& v);
template <class J, Record T>
J to_value(const T& v);

template <class J, class T>
J to_value(const std::optional<T>& v) {
  return v ? to_value<J>(*v) : J(nullptr);
}
template <class J, class T>
J to_value(const std::vector<T>& v) {
  J out = J::array();
  for (const T& e : v) out.push_back(to_value<J>(e));
  return out;
}

template <class J, class F, class M>
J field_to_value(const M& v) {
  if constexpr (std::is_same_v<typename F::Coding, PlainValue>) {
    return to_value<J>(v);
  } else {
    return F::Coding::template to_value<J>(v);
  }
}

template <class J, Record T>
J to_value(const T& v) {
  J out = J::object();
  std::apply(
      [&](const auto&... f) {
        ((out[std::string(f.name)] = field_to_value<J, std::decay_t<decltype(f)>>(v.*(f.ptr))), ...);
      },
      kRecordSchema<T>.fields);
  return out;
}

// ---- pretty text: two-space indent, "key": value, no final line feed ----
// Strings are written byte for byte (core::append_json_string), reals as
// core::append_json_real, map keys as the integers' decimal text.

inline void put_record_indent(std::string& out, int depth) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

inline void write_text(std::string& out, const std::string& v, int) { append_json_string(out, v); }
inline void write_text(std::string& out, bool v, int) { out += v ? "true" : "false"; }
inline void write_text(std::string& out, double v, int) { append_json_real(out, v); }
template <class I>
  requires std::is_integral_v<I>
void write_text(std::string& out, I v, int) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
template <class T>
void write_text(std::string& out, const std::optional<T>& v, int depth);
template <class T>
void write_text(std::string& out, const std::vector<T>& v, int depth);
template <class K, class V>
void write_text(std::string& out, const std::map<K, V>& v, int depth);
template <Record T>
void write_text(std::string& out, const T& v, int depth);

template <class T>
void write_text(std::string& out, const std::optional<T>& v, int depth) {
  if (v) {
    write_text(out, *v, depth);
  } else {
    out += "null";
  }
}

template <class T>
void write_text(std::string& out, const std::vector<T>& v, int depth) {
  if (v.empty()) {
    out += "[]";
    return;
  }
  out.push_back('[');
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out.push_back(',');
    put_record_indent(out, depth + 1);
    write_text(out, v[i], depth + 1);
  }
  put_record_indent(out, depth);
  out.push_back(']');
}

template <class K, class V>
void write_text(std::string& out, const std::map<K, V>& v, int depth) {
  if (v.empty()) {
    out += "{}";
    return;
  }
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : v) {
    if (!first) out.push_back(',');
    first = false;
    put_record_indent(out, depth + 1);
    out.push_back('"');
    write_text(out, key, 0);
    out += "\": ";
    write_text(out, value, depth + 1);
  }
  put_record_indent(out, depth);
  out.push_back('}');
}

template <Record T>
void write_text(std::string& out, const T& v, int depth) {
  out.push_back('{');
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        static_assert((std::is_same_v<typename std::decay_t<decltype(f)>::Coding, PlainValue> && ...),
                      "the text writer writes plain values only");
        ((out += first ? "" : ",", first = false, put_record_indent(out, depth + 1), append_json_string(out, f.name),
          out += ": ", write_text(out, v.*(f.ptr), depth + 1)),
         ...);
      },
      kRecordSchema<T>.fields);
  put_record_indent(out, depth);
  out.push_back('}');
}

// ---- normalising ----

// Applies each field's normaliser, in field order.
template <Record T>
void normalize_record(T& v) {
  std::apply([&](const auto&... f) { ((f.normalize ? f.normalize(v.*(f.ptr)) : void()), ...); },
             kRecordSchema<T>.fields);
}

}  // namespace vnk::core
