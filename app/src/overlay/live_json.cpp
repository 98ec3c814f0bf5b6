/*
 * Converts a live career to JSON and back through one table of fields per record, so both
 * directions share the same names and order. Nested records and lists go through their own tables,
 * and DateTriple supplies the array form of the date. Reading yields either a whole career or an
 * error text.
 */
#include <fmt/format.h>

#include "overlay/live.hpp"
#include "vnk/core/record_fields.hpp"

namespace vnk::save {
namespace {

using Status = std::expected<void, std::string>;

// The date: [year, month, day] with the year in 32 bits and month and day in 8 bits unsigned.
struct DateTriple {
  // Checks go from kind to length to elements, and out is assigned only after all of them pass, so
  // a failed read leaves it untouched.
  template <class J>
  static Status read(const J& v, CivilDate& out) {
    if (!v.is_array()) return std::unexpected(core::invalid_type_text(v, "a tuple of size 3"));
    if (v.size() != 3) return std::unexpected(fmt::format("invalid length {}, expected a tuple of size 3", v.size()));
    // Read at 64 bits so that the range is tested before narrowing: in [2027, 7, 300] the day
    // would wrap to 44 as an 8-bit value, but here it gives the u8 error naming 300.
    std::int64_t parts[3];
    for (std::size_t i = 0; i < 3; ++i) {
      if (auto ok = core::read_value(v[i], parts[i]); !ok) return ok;
    }
    if (parts[0] < INT32_MIN || parts[0] > INT32_MAX) {
      return std::unexpected(fmt::format("invalid value: integer `{}`, expected i32", parts[0]));
    }
    // Starts at 1 because the year has its own range above. Only the width is tested, not the
    // calendar, so a month of 13 passes here.
    for (std::size_t i = 1; i < 3; ++i) {
      if (parts[i] < 0 || parts[i] > 255) return std::unexpected(fmt::format("invalid value: integer `{}`, expected u8", parts[i]));
    }
    out = {static_cast<std::int32_t>(parts[0]), static_cast<std::uint8_t>(parts[1]), static_cast<std::uint8_t>(parts[2])};
    return {};
  }
  template <class J>
  static J to_value(const CivilDate& d) {
    // Must keep the order that read expects, or a written date would not read back.
    return J::array({d.year, d.month, d.day});
  }
};

using core::field;
// Every field of the live document must be given, but a table's "code"; an array gives the
// leading fields.
constexpr core::FieldRule kReq = core::FieldRule::required;
// An array carries no names, so the position of each field in the records below is part of the
// format: moving one changes what array input means, while input by name is unaffected.
constexpr core::ArrayFields kLeading = core::ArrayFields::leading;

}  // namespace

// The records of the live document, in declaration order.
VNK_RECORD(LiveStandingRowInput, kLeading, field("teamid", kReq, &LiveStandingRowInput::teamid),
           field("w", kReq, &LiveStandingRowInput::w), field("d", kReq, &LiveStandingRowInput::d),
           field("l", kReq, &LiveStandingRowInput::l), field("gf", kReq, &LiveStandingRowInput::gf),
           field("ga", kReq, &LiveStandingRowInput::ga), field("pts", kReq, &LiveStandingRowInput::pts))
VNK_RECORD(LiveStandingInput, kLeading, field("compobjid", kReq, &LiveStandingInput::compobjid),
           field("code", &LiveStandingInput::code), field("rows", kReq, &LiveStandingInput::rows))
VNK_RECORD(LiveFixtureCountInput, kLeading, field("compobjid", kReq, &LiveFixtureCountInput::compobjid),
           field("played", kReq, &LiveFixtureCountInput::played), field("total", kReq, &LiveFixtureCountInput::total))
VNK_RECORD(LiveStatSlotInput, kLeading, field("teamid", kReq, &LiveStatSlotInput::teamid),
           field("playerid", kReq, &LiveStatSlotInput::playerid), field("compobjid", kReq, &LiveStatSlotInput::compobjid),
           field("mins", kReq, &LiveStatSlotInput::mins),
           field("rating_sum_x10", kReq, &LiveStatSlotInput::rating_sum_x10),
           field("goals", kReq, &LiveStatSlotInput::goals), field("yellow", kReq, &LiveStatSlotInput::yellow),
           field("red", kReq, &LiveStatSlotInput::red), field("app", kReq, &LiveStatSlotInput::app),
           field("rated_app", kReq, &LiveStatSlotInput::rated_app), field("assists", kReq, &LiveStatSlotInput::assists),
           field("motm", kReq, &LiveStatSlotInput::motm), field("saves", kReq, &LiveStatSlotInput::saves),
           field("goals_conceded", kReq, &LiveStatSlotInput::goals_conceded),
           field("clean_sheets", kReq, &LiveStatSlotInput::clean_sheets))
VNK_RECORD(LiveCareerInput, kLeading, field<DateTriple>("date", kReq, &LiveCareerInput::date),
           field("user_teamid", kReq, &LiveCareerInput::user_teamid),
           field("standings", kReq, &LiveCareerInput::standings), field("fixtures", kReq, &LiveCareerInput::fixtures),
           field("slots", kReq, &LiveCareerInput::slots))

}  // namespace vnk::save

namespace vnk::app {

core::Json live_career_document(const save::LiveCareerInput& c) { return core::to_value<core::Json>(c); }

std::expected<save::LiveCareerInput, std::string> read_live_career_document(const core::Json& document) {
  return core::read_record_value<save::LiveCareerInput>(document);
}

}  // namespace vnk::app
