/*
 * Chooses and fills in the Vietnamese wording of the club view. Moods and injury names are picked
 * by number, objectives by their kind. An objective is first looked up among the kinds whose text
 * ignores the place, then among those worded with or without a place, and last gets a general
 * sentence. Numbers or kinds that match nothing still give a usable text, so callers need no error
 * path.
 */
#include "club/club_texts.hpp"

#include <array>

#include <fmt/format.h>

namespace vnk::save::club_texts {

namespace {

// Injury type n is the entry at index n - 1, so the order is part of the data: an insertion or
// removal shifts the name of each later type. The 14th and 51st entries have the same text and
// both must stay. The size is fixed at 81, and with fewer entries the tail would be empty names.
constexpr std::array<std::string_view, 81> kInjuryNames = {
    "Căng cơ bắp chân",
    "Căng cơ đùi trước",
    "Căng cơ gân kheo",
    "Căng cơ háng",
    "Căng cơ gấp hông",
    "Rách cơ bắp chân",
    "Rách cơ đùi trước",
    "Rách cơ gân kheo",
    "Rách cơ háng",
    "Rách cơ gấp hông",
    "Va đập bắp chân",
    "Chấn động não",
    "Rách da đầu",
    "Va đập đùi",
    "Gãy ngón chân",
    "Gãy xương bàn chân",
    "Gãy mắt cá",
    "Gãy xương chày và mác",
    "Bầm xương chày",
    "Bầm xương đùi",
    "Gãy xương sườn",
    "Bầm xương sườn",
    "Bầm xương cụt",
    "Gãy xương cụt",
    "Gãy xương đòn",
    "Bầm vai",
    "Đứt dây chằng chéo trước",
    "Chấn thương dây chằng bên ngoài gối",
    "Chấn thương dây chằng bên trong gối",
    "Bong gân đầu gối",
    "Quá duỗi đầu gối",
    "Trật khớp vai",
    "Gãy khuỷu tay",
    "Bầm khuỷu tay",
    "Bong gân mắt cá",
    "Căng cơ bụng",
    "Căng gân Achilles",
    "Đứt gân Achilles",
    "Chấn thương mắt cá",
    "Viêm ruột thừa",
    "Chấn thương cánh tay",
    "Chấn thương lưng",
    "Gãy tay",
    "Gãy ngón tay",
    "Gãy bàn chân",
    "Gãy bàn tay",
    "Gãy chân",
    "Gãy mũi",
    "Chấn thương ống quyển",
    "Chấn thương ngực",
    "Va đập đùi",
    "Chấn thương mắt",
    "Chấn thương mặt",
    "Chấn thương bàn chân",
    "Rạn xương gò má",
    "Rách da chân",
    "Căng cơ mông",
    "Chấn thương háng",
    "Chấn thương gân kheo",
    "Chấn thương bàn tay",
    "Chấn thương đầu",
    "Chấn thương gót chân",
    "Chấn thương hông",
    "Ốm",
    "Viêm gân bánh chè",
    "Chấn thương thận",
    "Chấn thương đầu gối",
    "Chấn thương chân",
    "Chấn thương miệng",
    "Chấn thương cơ",
    "Chấn thương cổ",
    "Chấn thương dây chằng chéo sau",
    "Chấn thương xương chậu",
    "Viêm phổi",
    "Chấn thương xương sườn",
    "Chấn thương vai",
    "Chấn thương đùi",
    "Kiệt sức",
    "Chấn thương ngón chân",
    "Viêm amidan",
    "Nhiễm virus",
};

using Labels = std::pair<std::string, std::string>;

// Kinds whose texts do not depend on the place.
struct FixedKind {
  // Matched whole and case-sensitively.
  std::string_view kind;
  std::string_view label;  // one {}: the competition
  // Copied as it stands, never formatted, so it takes no placeholder.
  std::string_view short_label;
};
// The labels are used as run-time format strings, which the compiler does not check. A second {}
// in one would throw when that objective is shown.
constexpr std::array<FixedKind, 6> kFixedKinds = {{
    {"CHAMPION", "Vô địch {}", "Vô địch"},
    {"REACH_FINALS", "Vào chung kết {}", "Chung kết"},
    {"REACH_SEMI_FINALS", "Vào bán kết {}", "Bán kết"},
    {"REACH_QUARTER_FINALS", "Vào tứ kết {}", "Tứ kết"},
    {"REACH_ROUND_OF_16", "Vào vòng 16 đội {}", "Vòng 16 đội"},
    {"AVOID_LOWLY_FINISH", "Không kết thúc ở nhóm cuối {}", "Tránh nhóm cuối"},
}};

// `n` is the place already turned into text. HIGH_FINISH with place 4 gives a sentence with "Top
// 4" followed by the competition's name, and the tag "Top 4". A kind not handled here gives none,
// which leaves the general text to objective_labels.
std::optional<Labels> labels_with_place(std::string_view kind, std::string_view n, std::string_view name) {
  if (kind == "MID_TABLE") return Labels{fmt::format("Kết thúc giữa bảng {} (hạng {} trở lên)", name, n), "Giữa bảng"};
  if (kind == "AVOID_RELEGATION") return Labels{fmt::format("Trụ hạng {} (hạng {} trở lên)", name, n), "Trụ hạng"};
  if (kind == "HIGH_FINISH" || kind == "PRIMARY_REGIONAL_CUP_SLOT") {
    return Labels{fmt::format("Kết thúc trong Top {} {}", n, name), fmt::format("Top {}", n)};
  }
  // The only sentence here that leaves out the competition's name.
  if (kind == "ANY_REGIONAL_CUP_SLOT") {
    return Labels{fmt::format("Kết thúc trong Top {} (dự cúp châu Âu)", n), fmt::format("Top {}", n)};
  }
  return std::nullopt;
}

// Handles the same five kinds as labels_with_place. A kind added to just one of the two falls back
// to the general text in the other case.
std::optional<Labels> labels_without_place(std::string_view kind, std::string_view name) {
  if (kind == "MID_TABLE") return Labels{fmt::format("Kết thúc giữa bảng xếp hạng {}", name), "Giữa bảng"};
  if (kind == "AVOID_RELEGATION") return Labels{fmt::format("Trụ hạng {}", name), "Trụ hạng"};
  if (kind == "HIGH_FINISH") return Labels{fmt::format("Kết thúc ở nhóm đầu {}", name), "Nhóm đầu"};
  if (kind == "PRIMARY_REGIONAL_CUP_SLOT") {
    return Labels{fmt::format("Giành vé dự Champions League qua {}", name), "Vé C1"};
  }
  if (kind == "ANY_REGIONAL_CUP_SLOT") {
    return Labels{fmt::format("Giành vé dự cúp châu lục qua {}", name), "Dự cúp châu lục"};
  }
  return std::nullopt;
}

}  // namespace

// The limits are tested from the top down, so each is the lowest value of its mood: 90 is the
// best, 89 the second. Values below 35, negative ones included, give the last mood, and values
// above 100 the first.
std::string_view board_mood(std::int64_t s) {
  if (s >= 90) return "Rất hài lòng";
  if (s >= 75) return "Hài lòng";
  if (s >= 55) return "Bình thường";
  if (s >= 35) return "Không hài lòng";
  return "Sắp bị sa thải";
}

std::pair<std::string, std::string> objective_labels(std::string_view kind, std::optional<std::int64_t> place,
                                                     std::string_view competition) {
  // These kinds are settled before `place` is looked at, so a place given with them has no effect.
  for (const FixedKind& k : kFixedKinds) {
    if (k.kind == kind) return {fmt::format(fmt::runtime(k.label), competition), std::string(k.short_label)};
  }
  // The choice depends on whether a place is present, not on its value; a place of 0 still gets
  // the wording with a number.
  const std::optional<Labels> labels = place ? labels_with_place(kind, fmt::format("{}", *place), competition)
                                             : labels_without_place(kind, competition);
  if (labels) return *labels;
  return {fmt::format("Mục tiêu tại {}", competition), "Mục tiêu"};
}

std::string_view injury_name(std::int64_t type) {
  // Types count from 1, so 0 and 82 get the general word while 81 is the last named type. The
  // check must come before the subtraction, whose result is used as an unsigned index.
  if (type < 1 || type > static_cast<std::int64_t>(kInjuryNames.size())) return "Chấn thương";
  return kInjuryNames[static_cast<std::size_t>(type - 1)];
}

std::string standing_at(std::int64_t pos) { return fmt::format("Đang hạng {}", pos); }
std::string standing_reached(std::int64_t pos) { return fmt::format("Đang hạng {} · đạt mục tiêu", pos); }
// All three arguments are plain integers, so swapping them would compile unnoticed. A position of
// 7, target 4 and gap 5 reads "Đang hạng 7, kém đội hạng 4 5 điểm".
std::string standing_behind(std::int64_t pos, std::int64_t target, std::int64_t gap) {
  return fmt::format("Đang hạng {}, kém đội hạng {} {} điểm", pos, target, gap);
}

std::string prize_current_place(std::int64_t pos) { return fmt::format("Hạng {} (hiện tại)", pos); }
// `percent` is a whole number such as 10, not a fraction, the same scale prize_amount takes.
std::string prize_note(std::int64_t percent) {
  return fmt::format("Ước tính theo bảng thưởng gốc của game: mỗi bậc thấp hơn nhận ít hơn {}%.", percent);
}

}  // namespace vnk::save::club_texts
