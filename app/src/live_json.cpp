/*
 * Turns a live career into its JSON document and reads such a document back. The constexpr field
 * tables drive both directions, so the integers of a record are written and parsed under the same
 * names. On the way in, read_live_career_document hands each member to the reader of its kind, and
 * the lists go through read_list down to read_int_record and int_into. An error at any depth makes
 * the whole read fail, and the partly filled career is dropped.
 */
#include <array>
#include <functional>

#include <fmt/format.h>

#include "live.hpp"

namespace vnk::app {
namespace {

using save::LiveCareerInput;
using save::LiveFixtureCountInput;
using save::LiveStandingInput;
using save::LiveStandingRowInput;
using save::LiveStatSlotInput;
using Status = std::expected<void, std::string>;

// The integer fields of each record, by name, in declaration order.
template <typename R>
struct Field {
  std::string_view name;
  // A pointer to member lets one loop reach the fields of any record type; it fits only fields
  // that are exactly std::int64_t.
  std::int64_t R::*member;
};
// The order matters as well as the names: a record given as an array is matched by position, so
// moving an entry changes what such an array means.
constexpr std::array<Field<LiveStandingRowInput>, 7> kRowFields = {{{"teamid", &LiveStandingRowInput::teamid},
                                                                    {"w", &LiveStandingRowInput::w},
                                                                    {"d", &LiveStandingRowInput::d},
                                                                    {"l", &LiveStandingRowInput::l},
                                                                    {"gf", &LiveStandingRowInput::gf},
                                                                    {"ga", &LiveStandingRowInput::ga},
                                                                    {"pts", &LiveStandingRowInput::pts}}};
constexpr std::array<Field<LiveFixtureCountInput>, 3> kFixtureFields = {{{"compobjid", &LiveFixtureCountInput::compobjid},
                                                                         {"played", &LiveFixtureCountInput::played},
                                                                         {"total", &LiveFixtureCountInput::total}}};
constexpr std::array<Field<LiveStatSlotInput>, 15> kSlotFields = {{
    {"teamid", &LiveStatSlotInput::teamid},
    {"playerid", &LiveStatSlotInput::playerid},
    {"compobjid", &LiveStatSlotInput::compobjid},
    {"mins", &LiveStatSlotInput::mins},
    {"rating_sum_x10", &LiveStatSlotInput::rating_sum_x10},
    {"goals", &LiveStatSlotInput::goals},
    {"yellow", &LiveStatSlotInput::yellow},
    {"red", &LiveStatSlotInput::red},
    {"app", &LiveStatSlotInput::app},
    {"rated_app", &LiveStatSlotInput::rated_app},
    {"assists", &LiveStatSlotInput::assists},
    {"motm", &LiveStatSlotInput::motm},
    {"saves", &LiveStatSlotInput::saves},
    {"goals_conceded", &LiveStatSlotInput::goals_conceded},
    {"clean_sheets", &LiveStatSlotInput::clean_sheets},
}};

template <typename R, std::size_t N>
core::Json int_record(const R& r, const std::array<Field<R>, N>& fields) {
  core::Json out = core::Json::object();
  for (const auto& f : fields) out[std::string(f.name)] = r.*(f.member);
  return out;
}

template <typename R, typename Make>
core::Json array_of(const std::vector<R>& rs, Make make) {
  core::Json out = core::Json::array();
  for (const R& r : rs) out.push_back(make(r));
  return out;
}

// ---- reading ----

// core::read_record with every field required except those in `optional_fields`.
Status read_required(const core::Json& v, std::string_view record, std::span<const std::string_view> names,
                     std::uint32_t optional_fields, const core::FieldSetter& set) {
  // One bit for each index into `names`, so a record can have at most 32 fields; the largest table
  // here has 15. The setter marks the field before it passes the value on.
  std::uint32_t seen = 0;
  auto r = core::read_record(v, record, names, [&](std::size_t i, const core::Json& f) {
    seen |= 1u << i;
    return set(i, f);
  });
  if (!r) return r;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::uint32_t bit = 1u << i;
    // For a standing with "compobjid" and "code" but no "rows", `seen` is 0b011; bit 0b100 is
    // neither seen nor optional, so the error is "missing field `rows`". Without "code" instead,
    // `seen` is 0b101 and the missing bit 0b010 is covered by the optional mask. When several
    // fields are missing, the first in `names` is reported.
    if ((seen & bit) == 0 && (optional_fields & bit) == 0) {
      return std::unexpected(fmt::format("missing field `{}`", names[i]));
    }
  }
  return {};
}

Status int_into(const core::Json& v, std::int64_t& out) {
  auto n = core::json_as_i64(v);
  if (!n) return std::unexpected(n.error());
  out = *n;
  return {};
}

template <typename R, std::size_t N>
std::expected<R, std::string> read_int_record(const core::Json& v, std::string_view record,
                                              const std::array<Field<R>, N>& fields) {
  std::array<std::string_view, N> names;
  for (std::size_t i = 0; i < N; ++i) names[i] = fields[i].name;
  R out;
  // The optional mask is 0, so a record is returned only after each field of the table has been
  // set; none can keep an unset value. The same index picks the name and the member, which is why
  // `names` is built in table order.
  auto ok = read_required(v, record, names, 0, [&](std::size_t i, const core::Json& f) {
    return int_into(f, out.*(fields[i].member));
  });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

// Callers name R explicitly because it cannot be deduced from a lambda passed as a std::function.
// The first element that fails ends the list, and its error is returned without the element's
// position.
template <typename R>
Status read_list(const core::Json& v, std::vector<R>& out,
                 const std::function<std::expected<R, std::string>(const core::Json&)>& read_one) {
  if (!v.is_array()) return std::unexpected(core::invalid_type_text(v, "a sequence"));
  // The list replaces what `out` held instead of adding to it; an empty array gives an empty list
  // and succeeds.
  out.clear();
  out.reserve(v.size());
  for (const auto& e : v) {
    auto r = read_one(e);
    if (!r) return std::unexpected(r.error());
    out.push_back(std::move(*r));
  }
  return {};
}

std::expected<LiveStandingInput, std::string> read_standing(const core::Json& v) {
  static constexpr std::string_view kNames[] = {"compobjid", "code", "rows"};
  LiveStandingInput out;
  // The mask 1u << 1 makes index 1 of kNames, "code", the one optional field; without it
  // `out.code` keeps its initial value. The mask and the index tests below depend on the order of
  // kNames.
  auto ok = read_required(v, "LiveStandingInput", kNames, 1u << 1, [&](std::size_t i, const core::Json& f) -> Status {
    if (i == 0) return int_into(f, out.compobjid);
    if (i == 1) {
      auto code = core::json_as_string(f);
      if (!code) return std::unexpected(code.error());
      out.code = std::move(*code);
      return {};
    }
    return read_list<LiveStandingRowInput>(f, out.rows, [](const core::Json& r) {
      return read_int_record(r, "LiveStandingRowInput", kRowFields);
    });
  });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

// The date: [year, month, day] with the year in 32 bits and month and day in 8 bits unsigned.
Status read_date(const core::Json& v, save::CivilDate& out) {
  if (!v.is_array()) return std::unexpected(core::invalid_type_text(v, "a tuple of size 3"));
  if (v.size() != 3) return std::unexpected(fmt::format("invalid length {}, expected a tuple of size 3", v.size()));
  std::int64_t parts[3];
  // All three parts are read as integers before any range is checked, so a day of the wrong type
  // is reported ahead of a year that is too large.
  for (std::size_t i = 0; i < 3; ++i) {
    if (auto ok = int_into(v[i], parts[i]); !ok) return ok;
  }
  if (parts[0] < INT32_MIN || parts[0] > INT32_MAX) {
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected i32", parts[0]));
  }
  for (std::size_t i = 1; i < 3; ++i) {
    // The check must come before the casts below: a month of 300 would otherwise be narrowed to 44
    // without an error. The limits are those of the 8-bit type, not of the calendar.
    if (parts[i] < 0 || parts[i] > 255) return std::unexpected(fmt::format("invalid value: integer `{}`, expected u8", parts[i]));
  }
  out = {static_cast<std::int32_t>(parts[0]), static_cast<std::uint8_t>(parts[1]), static_cast<std::uint8_t>(parts[2])};
  return {};
}

}  // namespace

core::Json live_career_document(const LiveCareerInput& c) {
  core::Json doc = core::Json::object();
  // Written by position as year, month, day, the order in which read_date takes the parts back.
  doc["date"] = core::Json::array({c.date.year, c.date.month, c.date.day});
  doc["user_teamid"] = c.user_teamid;
  doc["standings"] = array_of(c.standings, [](const LiveStandingInput& s) {
    return core::Json{{"compobjid", s.compobjid},
                      {"code", s.code},
                      {"rows", array_of(s.rows, [](const auto& r) { return int_record(r, kRowFields); })}};
  });
  doc["fixtures"] = array_of(c.fixtures, [](const auto& f) { return int_record(f, kFixtureFields); });
  doc["slots"] = array_of(c.slots, [](const auto& s) { return int_record(s, kSlotFields); });
  return doc;
}

std::expected<LiveCareerInput, std::string> read_live_career_document(const core::Json& document) {
  static constexpr std::string_view kNames[] = {"date", "user_teamid", "standings", "fixtures", "slots"};
  LiveCareerInput out;
  // The index given to the setter is the position in kNames, so the cases below must follow that
  // order. With the mask 0 all five members are required, though a list among them may be empty.
  auto ok = read_required(document, "LiveCareerInput", kNames, 0, [&](std::size_t i, const core::Json& f) -> Status {
    switch (i) {
      case 0: return read_date(f, out.date);
      case 1: return int_into(f, out.user_teamid);
      case 2: return read_list<LiveStandingInput>(f, out.standings, read_standing);
      case 3:
        return read_list<LiveFixtureCountInput>(f, out.fixtures, [](const core::Json& r) {
          return read_int_record(r, "LiveFixtureCountInput", kFixtureFields);
        });
      // Takes index 4, "slots". A name added to kNames needs its own case above, or its value
      // would be read as statistics slots.
      default:
        return read_list<LiveStatSlotInput>(f, out.slots, [](const core::Json& r) {
          return read_int_record(r, "LiveStatSlotInput", kSlotFields);
        });
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

}  // namespace vnk::app
