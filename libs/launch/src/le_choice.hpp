// The parts of the Live Editor choice: the reason texts, what Live Editor's version_info.json
// says of a game version and a copy's version, and the ranking of candidates.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/edition.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/le.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

// The reason texts R1 to R15.
namespace le_reason {
inline constexpr std::string_view kPackAlways = "Bạn chọn luôn dùng bản trong bản Mod.";                           // R1
inline constexpr std::string_view kPackFallback = "Không có bản riêng phù hợp, dùng tạm bản trong bản Mod.";        // R2
inline constexpr std::string_view kExternalNewest = "Bạn chọn ưu tiên bản riêng (mới nhất tìm thấy).";            // R3
inline constexpr std::string_view kExternalCustom = "Bạn chọn ưu tiên bản riêng (thư mục đã chọn).";              // R4
inline constexpr std::string_view kOnlyUnsupported = "Bản duy nhất tìm thấy (chưa hỗ trợ phiên bản game này).";   // R5
inline constexpr std::string_view kOnlyOne = "Bản Live Editor duy nhất tìm thấy.";                                 // R6
inline constexpr std::string_view kOnlySupported = "Bản duy nhất tìm thấy, hỗ trợ đúng phiên bản game.";           // R7
inline constexpr std::string_view kCustomUnknown = "Thư mục bạn chọn (chưa rõ hỗ trợ phiên bản game).";            // R8
inline constexpr std::string_view kFound = "Bản Live Editor tìm thấy.";                                            // R9
inline constexpr std::string_view kHighestUnknown = "Phiên bản cao nhất tìm thấy (chưa rõ hỗ trợ game).";          // R10
inline constexpr std::string_view kSupportedCustomTwin = "Hỗ trợ đúng phiên bản game, ưu tiên thư mục bạn chọn.";  // R11
inline constexpr std::string_view kCustomSupported = "Thư mục bạn chọn, hỗ trợ đúng phiên bản game.";              // R12
inline constexpr std::string_view kCustomUnsupported = "Thư mục bạn chọn (chưa hỗ trợ phiên bản game này).";       // R13
inline constexpr std::string_view kSupportedExternalTwin = "Hỗ trợ đúng phiên bản game, ưu tiên bản riêng.";      // R14
inline constexpr std::string_view kSupportedNewest = "Hỗ trợ đúng phiên bản game, mới nhất.";                      // R15
}  // namespace le_reason

// version_info.json from the "Data Dir" folder, then from the default folder; the first that
// is a regular file and parses (invalid UTF-8 replaced, leading U+FEFF dropped).
std::optional<core::Json> read_le_version_info(core::GameEdition edition, const platform::Machine& machine);
// The title-update label version_info.json gives a game version: game_ver[version] trimmed,
// less a "v"/"V" that stands before a digit; none when absent, not a text or blank.
std::optional<std::string> le_game_version_label(const core::Json& version_info, std::string_view game_version);
// Whether the copy's version lies in compatibility[game_version] = [lowest, highest, ...];
// none when any piece is missing or does not parse.
std::optional<bool> le_supports_game(const std::optional<std::string>& version, const std::optional<std::string>& game_version,
                                     const std::optional<core::Json>& version_info);

// The index of the best entry: support true first, then the higher version, the higher
// source, the smaller folder; a complete tie goes to the later entry. None for no entries.
std::optional<std::size_t> best_live_editor(const std::vector<LiveEditorCandidate>& entries);

}  // namespace vnk::launch
