// The fields of every history record, declared once, and the reader, text writer and value
// builder that walk them.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "history_file.hpp"
#include "vnk/core/json.hpp"

namespace vnk::app::history_schema {

using core::FieldRule;
using Result = std::expected<void, std::string>;

// One row of a record's table: the JSON member name, the rule handed to core::read_record, and a
// pointer to member that reaches the field inside a T. M differs from row to row, which is why the
// rows of one record sit in a tuple and not in an array.
template <class T, class M>
struct Member {
  std::string_view name;
  FieldRule rule;
  M T::*ptr;
};

// Deduces T and M from the pointer to member, so a table row needs no template arguments.
template <class T, class M>
constexpr Member<T, M> field(std::string_view name, FieldRule rule, M T::*ptr) {
  return {name, rule, ptr};
}

constexpr FieldRule kReq = FieldRule::required;
constexpr FieldRule kDef = FieldRule::defaulted;
constexpr FieldRule kNull = FieldRule::nullable;

// The primary template has no body, so only a type given a VNK_RECORD has fields to walk; the
// Record concept rests on this.
template <class T>
struct Schema;

// #Type turns the unqualified type name into Schema::name, which read_value passes to
// core::read_record. The order of the field() arguments matters twice: write_text puts the members
// into the file in that order, and it sets the indexes shared by record_fields and read_field.
#define VNK_RECORD(Type, ...)                                         \
  template <>                                                         \
  struct Schema<Type> {                                               \
    static constexpr std::string_view name = #Type;                   \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);      \
  }

VNK_RECORD(HistoryTeamRef, field("teamid", kReq, &HistoryTeamRef::teamid), field("name", kReq, &HistoryTeamRef::name));
VNK_RECORD(UserPosition, field("compobjid", kReq, &UserPosition::compobjid), field("name", kReq, &UserPosition::name),
           field("pos", kReq, &UserPosition::pos));
VNK_RECORD(SeasonChampion, field("compobjid", kReq, &SeasonChampion::compobjid),
           field("name", kReq, &SeasonChampion::name), field("team", kReq, &SeasonChampion::team));
VNK_RECORD(AwardTop3, field("name", kReq, &AwardTop3::name), field("team", kReq, &AwardTop3::team),
           field("points", kReq, &AwardTop3::points));
VNK_RECORD(GoldenShoeTop3, field("name", kReq, &GoldenShoeTop3::name), field("team", kReq, &GoldenShoeTop3::team),
           field("goals", kReq, &GoldenShoeTop3::goals), field("points", kReq, &GoldenShoeTop3::points));
VNK_RECORD(TopScorerRef, field("name", kReq, &TopScorerRef::name), field("goals", kReq, &TopScorerRef::goals));
VNK_RECORD(TopAssistRef, field("name", kReq, &TopAssistRef::name), field("assists", kReq, &TopAssistRef::assists));
VNK_RECORD(UserTotals, field("app", kReq, &UserTotals::app), field("goals", kReq, &UserTotals::goals),
           field("assists", kReq, &UserTotals::assists));
// season_snapshot_to_value and parse_season_list walk this table as well, so a renamed member or a
// changed rule here also reaches the values they exchange with their callers.
VNK_RECORD(SeasonSnapshot, field("season_start", kReq, &SeasonSnapshot::season_start),
           field("season_label", kReq, &SeasonSnapshot::season_label),
           field("last_date", kReq, &SeasonSnapshot::last_date), field("final", kReq, &SeasonSnapshot::final),
           field("user_team", kNull, &SeasonSnapshot::user_team),
           field("user_position", kNull, &SeasonSnapshot::user_position),
           field("champions", kReq, &SeasonSnapshot::champions),
           field("ballon_dor_top3", kReq, &SeasonSnapshot::ballon_dor_top3),
           field("kopa_top3", kReq, &SeasonSnapshot::kopa_top3),
           field("golden_shoe_top3", kDef, &SeasonSnapshot::golden_shoe_top3),
           field("matches_played", kDef, &SeasonSnapshot::matches_played),
           field("user_top_scorer", kNull, &SeasonSnapshot::user_top_scorer),
           field("user_top_assist", kNull, &SeasonSnapshot::user_top_assist),
           field("user_totals", kReq, &SeasonSnapshot::user_totals));
VNK_RECORD(GrowthPoint, field("date", kReq, &GrowthPoint::date), field("overall", kReq, &GrowthPoint::overall),
           field("potential", kReq, &GrowthPoint::potential));
VNK_RECORD(StoredPlayerGrowth, field("name", kDef, &StoredPlayerGrowth::name),
           field("position", kDef, &StoredPlayerGrowth::position), field("points", kDef, &StoredPlayerGrowth::points));
VNK_RECORD(StoredPlayerSeasonTotal, field("playerid", kReq, &StoredPlayerSeasonTotal::playerid),
           field("name", kReq, &StoredPlayerSeasonTotal::name), field("app", kReq, &StoredPlayerSeasonTotal::app),
           field("goals", kReq, &StoredPlayerSeasonTotal::goals));
VNK_RECORD(StoredSeasonPlayers, field("last_date", kDef, &StoredSeasonPlayers::last_date),
           field("players", kDef, &StoredSeasonPlayers::players));
// The root of the stored file: parse_stored_history starts its read at this record, and
// format_stored_history starts its text here at depth 0.
VNK_RECORD(StoredHistory, field("career_key", kDef, &StoredHistory::career_key),
           field("career_id", kDef, &StoredHistory::career_id), field("seasons", kDef, &StoredHistory::seasons),
           field("growth_by_player", kDef, &StoredHistory::growth_by_player),
           field("season_user_players", kDef, &StoredHistory::season_user_players));

#undef VNK_RECORD

// For a type without a VNK_RECORD, Schema<T> is incomplete, so the expression is ill-formed and
// the concept is false. That keeps the record overloads from competing with those for strings,
// numbers and containers.
template <class T>
concept Record = requires { Schema<T>::fields; };

template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::decay_t<decltype(Schema<T>::fields)>>;

// Drops the member pointers, whose types differ, and keeps name and rule, so the table becomes an
// array of one element type. Entry i is tuple element i, the index that read_value later gives to
// read_field.
template <class T>
constexpr auto record_fields() {
  return std::apply([](const auto&... m) { return std::array<core::RecordField, sizeof...(m)>{{{m.name, m.rule}...}}; },
                    Schema<T>::fields);
}

// ---- reading ----

template <class J>
Result read_value(const J& v, std::string& out) {
  // As in the other scalar readers below, out is assigned only after the conversion has succeeded;
  // a failed read leaves its old value.
  auto s = core::json_as_string(v);
  if (!s) return std::unexpected(std::move(s.error()));
  out = std::move(*s);
  return {};
}
template <class J>
Result read_value(const J& v, bool& out) {
  auto b = core::json_as_bool(v);
  if (!b) return std::unexpected(std::move(b.error()));
  out = *b;
  return {};
}
template <class J>
Result read_value(const J& v, std::int64_t& out) {
  auto i = core::json_as_i64(v);
  if (!i) return std::unexpected(std::move(i.error()));
  out = *i;
  return {};
}
template <class J>
Result read_value(const J& v, std::int32_t& out) {
  auto i = core::json_as_i32(v);
  if (!i) return std::unexpected(std::move(i.error()));
  out = *i;
  return {};
}
template <class J>
Result read_value(const J& v, double& out) {
  auto d = core::json_as_f64(v);
  if (!d) return std::unexpected(std::move(d.error()));
  out = *d;
  return {};
}

// Declared before the container readers because they call read_value on their elements, and the
// record types live in the enclosing namespace, so argument-dependent lookup would not find an
// overload declared later. The same rule orders the containers: a vector can hold optionals and a
// map can hold vectors, but an optional of a vector would not find its reader.
template <class J, Record T>
Result read_value(const J& v, T& out);

template <class J, class T>
Result read_value(const J& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  // Read into a fresh value first, so an error leaves out as it was instead of half filled.
  T value{};
  if (auto r = read_value(v, value); !r) return r;
  out = std::move(value);
  return {};
}

template <class J, class T>
Result read_value(const J& v, std::vector<T>& out) {
  if (!v.is_array()) return std::unexpected(core::invalid_type_text(v, "a sequence"));
  // From here on out is changed even when an element fails: it then holds the elements read before
  // the error. Both parse functions discard their result on an error, so a partial list does not
  // reach their callers.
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
std::expected<K, std::string> parse_key(std::string_view key) {
  // Only a minus sign or a digit may start a key, so "", "+5" and " 5" stop here.
  if (key.empty() || !(key[0] == '-' || (key[0] >= '0' && key[0] <= '9')))
    return std::unexpected(std::string("invalid value: expected key to be a number in quotes"));
  // The sign is set aside just for the leading-zero check: "-" leaves no digits and "-07" leaves
  // "07", both refused, while "0" and "-0" pass and both give the key 0.
  const std::string_view digits = key[0] == '-' ? key.substr(1) : key;
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
    return std::unexpected(std::string("invalid number: ") + std::string(key));
  K out{};
  // Parses the whole key, sign included. For a 32-bit K, "99999999999" is well formed but out of
  // range and gets the message naming i32.
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
  if (ec == std::errc::result_out_of_range) {
    return std::unexpected("invalid value: integer `" + std::string(key) + "`, expected " +
                           (sizeof(K) == 4 ? "i32" : "i64"));
  }
  // from_chars stops at the first character that does not fit, so "12a" parses as 12 with end on
  // the 'a'; comparing end with the end of the key refuses it.
  if (ec != std::errc() || end != key.data() + key.size())
    return std::unexpected(std::string("invalid number: ") + std::string(key));
  return out;
}

// A key given twice: the later member's record replaces the earlier one.
template <class J, class K, class V>
Result read_value(const J& v, std::map<K, V>& out) {
  if (!v.is_object()) return std::unexpected(core::invalid_type_text(v, "a map"));
  out.clear();
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto key = parse_key<K>(it.key());
    if (!key) return std::unexpected(std::move(key.error()));
    V value{};
    if (auto r = read_value(it.value(), value); !r) return r;
    out.insert_or_assign(*key, std::move(value));
  }
  return {};
}

template <class J, class T, std::size_t... I>
Result read_field(const J& v, T& out, std::size_t index, std::index_sequence<I...>) {
  Result r;
  ((index == I ? (r = read_value(v, out.*(std::get<I>(Schema<T>::fields).ptr)), 0) : 0), ...);
  return r;
}

template <class J, Record T>
Result read_value(const J& v, T& out) {
  static constexpr auto fields = record_fields<T>();
  // Starts from a value-initialised record, so a field for which the callback is not run keeps its
  // initial value and nothing is left from an earlier read.
  out = T{};
  return core::read_record(v, Schema<T>::name, fields, [&out](std::size_t i, const J& f) {
    return read_field(f, out, i, std::make_index_sequence<kFieldCount<T>>{});
  });
}

// ---- the file's text ----

inline void put_indent(std::string& out, int depth) {
  // The newline comes first, so callers put the comma or opening bracket directly before this
  // call. Depth 2 gives a newline and four spaces.
  out.push_back('\n');
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

inline void write_text(std::string& out, const std::string& v, int) { core::append_json_string(out, v); }
// bool is an integral type too, but a non-template exact match is preferred over the template
// below, so flags come out as words and not as numbers.
inline void write_text(std::string& out, bool v, int) { out += v ? "true" : "false"; }
inline void write_text(std::string& out, double v, int) { core::append_json_real(out, v); }
template <class I>
  requires std::is_integral_v<I>
void write_text(std::string& out, I v, int) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars has room and
  // its error code needs no check.
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Declared ahead of the container writers for the same lookup reason as the record reader.
template <Record T>
void write_text(std::string& out, const T& v, int depth);

template <class T>
void write_text(std::string& out, const std::optional<T>& v, int depth) {
  if (v) {
    // The value stands where the optional would, so the depth is passed on unchanged.
    write_text(out, *v, depth);
  } else {
    out += "null";
  }
}

template <class T>
void write_text(std::string& out, const std::vector<T>& v, int depth) {
  // An empty list stays on one line; without this case the brackets would be split over two lines.
  if (v.empty()) {
    out += "[]";
    return;
  }
  out.push_back('[');
  // At depth 0 the list 1, 2 becomes "[", a newline, "  1,", a newline, "  2", a newline and "]".
  // The closing bracket returns to the list's own depth, one level left of its elements.
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out.push_back(',');
    put_indent(out, depth + 1);
    write_text(out, v[i], depth + 1);
  }
  put_indent(out, depth);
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
  // std::map iterates in ascending key order, so equal maps give equal text whatever order their
  // entries were added in.
  for (const auto& [key, value] : v) {
    if (!first) out.push_back(',');
    first = false;
    put_indent(out, depth + 1);
    // JSON member names must be strings, so the number is put in quotes here, the form that
    // parse_key reads back.
    out.push_back('"');
    write_text(out, key, 0);
    out += "\": ";
    write_text(out, value, depth + 1);
  }
  put_indent(out, depth);
  out.push_back('}');
}

template <Record T>
void write_text(std::string& out, const T& v, int depth) {
  out.push_back('{');
  bool first = true;
  // The fold over the comma operator runs strictly left to right, so members follow table order,
  // and first, cleared by the first member, puts a comma before each later one.
  std::apply(
      [&](const auto&... m) {
        ((out += first ? "" : ",", first = false, put_indent(out, depth + 1), core::append_json_string(out, m.name),
          out += ": ", write_text(out, v.*(m.ptr), depth + 1)),
         ...);
      },
      Schema<T>::fields);
  put_indent(out, depth);
  out.push_back('}');
}

// ---- values ----

inline core::Json to_value(const std::string& v) { return v; }
// Wins over the integral template as an exact non-template match; otherwise a flag would become
// the number 0 or 1.
inline core::Json to_value(bool v) { return v; }
// JSON has no literal for infinity or NaN, so such a number becomes null.
inline core::Json to_value(double v) { return std::isfinite(v) ? core::Json(v) : core::Json(nullptr); }
template <class I>
  requires std::is_integral_v<I>
core::Json to_value(I v) {
  return static_cast<std::int64_t>(v);
}
// Declared early for the optional and vector builders. There is no overload for a map, so a record
// with a map field cannot be built as a value this way.
template <Record T>
core::Json to_value(const T& v);
template <class T>
core::Json to_value(const std::optional<T>& v) {
  return v ? to_value(*v) : core::Json(nullptr);
}
template <class T>
core::Json to_value(const std::vector<T>& v) {
  core::Json out = core::Json::array();
  for (const T& e : v) out.push_back(to_value(e));
  return out;
}
template <Record T>
core::Json to_value(const T& v) {
  core::Json out = core::Json::object();
  // Each member is built by the overload for its type, so nested records recurse through their own
  // tables. An empty optional still gets its member, holding null.
  std::apply([&](const auto&... m) { ((out[std::string(m.name)] = to_value(v.*(m.ptr))), ...); }, Schema<T>::fields);
  return out;
}

}  // namespace vnk::app::history_schema
