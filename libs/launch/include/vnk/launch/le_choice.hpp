// Which Live Editor copy goes with a pack: the pack's own copy, a copy found on the machine or
// the user's folder, by the setting le_choice and by whether the copy's version supports the
// installed game (as Live Editor's version_info.json says), with the reason shown to the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/launch/le.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

enum class LeChoiceMode { Auto, Pack, External };
// "external" and "pack" (trimmed, ASCII case ignored); anything else auto.
LeChoiceMode le_choice_mode(std::string_view setting);

struct LiveEditorCandidate {
  fs::path dir;
  std::optional<std::string> version;
  core::GameEdition game = core::GameEdition::Fc27;
  bool chosen = false;
  LeSource source = LeSource::External;
  std::optional<bool> supports_game;  // none: unknown
  friend bool operator==(const LiveEditorCandidate&, const LiveEditorCandidate&) = default;
};

struct LiveEditorChoice {
  fs::path dir;
  std::string reason;
  std::optional<std::string> version;
  std::optional<std::string> game_tu;
  LeSource source = LeSource::External;
  std::optional<bool> supports_game;
  friend bool operator==(const LiveEditorChoice&, const LiveEditorChoice&) = default;
};

struct LiveEditorSelection {
  std::vector<LiveEditorCandidate> candidates;
  std::optional<LiveEditorChoice> choice;
  std::size_t count = 0;  // usable copies; the user's folder of the other edition not counted
};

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

// What the choice reads besides the machine: the pack (none: no pack), the search's hits in
// their order, and the two settings as they stand.
struct LiveEditorChoiceInput {
  std::optional<PackInfo> pack;
  std::vector<LiveEditorHit> hits;
  std::string le_choice = "auto";
  std::optional<std::string> le_custom_dir;
};

// Never fails: what cannot be read leaves support unknown, and no usable copy gives no choice.
LiveEditorSelection choose_live_editor(const LiveEditorChoiceInput& input, const platform::Machine& machine);

// "Data Dir" of the edition's Live Editor key, else "<system drive>\FC 2x Live Editor"; not
// checked for existence.
fs::path live_editor_data_dir(core::GameEdition edition, const platform::Machine& machine);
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

// {dir, game_tu, reason, source, supports_game, version}; dir as lossy text.
core::Json live_editor_choice_json(const LiveEditorChoice& choice);
// {chosen, dir, game, source, supports_game, version}; null when the folder is not Unicode text.
core::Json live_editor_candidate_json(const LiveEditorCandidate& candidate);

}  // namespace vnk::launch
