// The words of the club view, kept together: mood words, objective sentences and their
// progress, tactics tips, injury names, prize labels and the stat labels of key players.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vnk::save::club_texts {

// The board's mood for a satisfaction of 0..100.
std::string_view board_mood(std::int64_t satisfaction);
// The objective's sentence and short tag for a kind of the objectives table, the place bound
// when there is one, and the competition's name.
std::pair<std::string, std::string> objective_labels(std::string_view kind, std::optional<std::int64_t> place,
                                                     std::string_view competition);
// The name of an injury type; "Chấn thương" for a type without a name.
std::string_view injury_name(std::int64_t type);

inline constexpr std::string_view kSeasonNotStarted = "Mùa giải chưa bắt đầu";
std::string standing_at(std::int64_t pos);              // "Đang hạng {}"
std::string standing_reached(std::int64_t pos);         // "Đang hạng {} · đạt mục tiêu"
std::string standing_behind(std::int64_t pos, std::int64_t target, std::int64_t gap);
inline constexpr std::string_view kCupDone = "Đã hoàn thành";
inline constexpr std::string_view kCupOut = "Đã bị loại";
inline constexpr std::string_view kCupPlaying = "Đang thi đấu";

inline constexpr std::string_view kDefensiveDepth = "Độ dâng hàng thủ";
inline constexpr std::string_view kBuildUpBalanced = "Cân bằng";
inline constexpr std::string_view kBuildUpCounter = "Phản công";
inline constexpr std::string_view kBuildUpShort = "Chuyền ngắn";
inline constexpr std::string_view kTipHighLine =
    "Hàng thủ đối thủ dâng cao: tận dụng chọc khe và tốc độ sau lưng hậu vệ.";
inline constexpr std::string_view kTipDeepBlock =
    "Đối thủ lùi sâu: kiên nhẫn kiểm soát bóng, tăng tạt cánh và sút xa.";
inline constexpr std::string_view kTipShortPassing =
    "Đối thủ thích chuyền ngắn: pressing sớm ở phần sân của họ để cướp bóng.";
inline constexpr std::string_view kTipCounter =
    "Đối thủ chơi phản công: giữ cự ly đội hình, đừng dâng quá nhiều người khi mất bóng.";

inline constexpr std::string_view kStatGoals = "bàn mùa này";
inline constexpr std::string_view kStatAssists = "kiến tạo";
inline constexpr std::string_view kStatRating = "điểm TB";
inline constexpr std::string_view kStatOverall = "OVR";

inline constexpr std::string_view kPrizeChampion = "Vô địch";
inline constexpr std::string_view kPrizeTopFour = "Top 4";
inline constexpr std::string_view kPrizeMidTable = "Giữa bảng";
inline constexpr std::string_view kPrizeLast = "Hạng chót";
std::string prize_current_place(std::int64_t pos);  // "Hạng {} (hiện tại)"
std::string prize_note(std::int64_t percent);

}  // namespace vnk::save::club_texts
