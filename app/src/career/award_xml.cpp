/*
 * Builds an XML layout that shows three awards and writes it below Live Editor's data folder.
 * write_award_xml parses the seasons out of the history, award_xml_text fills one copy of a group
 * template per award, and pick_award_leader supplies the name shown in each. An award is known
 * throughout by its podium number, which indexes the award table and selects the podium list. The
 * file is replaced only when its text would change.
 */
#include "career/award_xml.hpp"

#include <array>

#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/state_file.hpp"
#include "vnk/core/text.hpp"

namespace vnk::app {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 6> kLibraryFolders = {"mods", "legacy", "data", "ui", "layout", "library"};
constexpr std::string_view kFileName = "vnkAwardsLibrary.xml";
// Counted in Unicode code points, not bytes, so accented names get the same room as plain ones.
constexpr std::size_t kNameLimit = 22;

// The key goes into the group's id and icon name, the title is the label shown, and the date
// stands in where no winner is known.
struct Award {
  std::string_view key;
  std::string_view title;
  std::string_view date;  // day/month
};
// The order is binding: the position here is the podium number that podium_first_name switches on.
constexpr std::array<Award, 3> kAwards = {{
    {"BallonDor", "Ballon d'Or", "26/10"},
    {"GoldenBoy", "Golden Boy", "01/12"},
    {"GoldenShoe", "Golden Shoe", "15/08"},
}};

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n"
    "<root DATE=\"11/12/2026 00:00:00\" VERSION=\"1\">\n"
    "\t<group_definitions>\n";

// The words in braces are markers that award_xml_text replaces. {key} occurs twice, in the group
// id and in the icon's PARAM, so every occurrence has to be replaced.
constexpr std::string_view kGroup =
    "\t\t<group id=\"vnkAward{key}\">\n"
    "\t\t\t<data ID=\"refBox\" TYPE=\"null\" PARAM=\"COLOR_SAFE_BLACK\" WIDTH=\"480\" HEIGHT=\"120\"/>\n"
    "\t\t\t<data ID=\"awardIcon\" TYPE=\"asset\" PATH=\"careerHub/previewTiles\" PARAM=\"VNK_{key}\" WIDTH=\"104\" "
    "HEIGHT=\"104\">\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"MIDDLE\"/>\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"LEFT\" OFFSET=\"20\"/>\n"
    "\t\t\t</data>\n"
    "\t\t\t<data ID=\"awardLabel\" TYPE=\"text\" PARAM=\"{award}\" WIDTH=\"320\" HEIGHT=\"32\" ALIGN=\"left\" "
    "FORMAT=\"FONT_LABEL_S|COLOR_TEXT_DATA_PANE_DIMMED||COLOR_TEXT_DATA_PANE_DIMMED\" TRANSLATE=\"FALSE\">\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"TOP\" OFFSET=\"12\"/>\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"LEFT\" OFFSET=\"148\"/>\n"
    "\t\t\t</data>\n"
    "\t\t\t<data ID=\"awardWinner\" TYPE=\"text\" PARAM=\"{winner}\" WIDTH=\"320\" HEIGHT=\"36\" ALIGN=\"left\" "
    "FORMAT=\"FONT_SUBHEADER_M|COLOR_TEXT_DATA_PANE||COLOR_TEXT_DATA_PANE\" TRANSLATE=\"FALSE\">\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"TOP\" OFFSET=\"43\"/>\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"LEFT\" OFFSET=\"148\"/>\n"
    "\t\t\t</data>\n"
    "\t\t\t<data ID=\"awardInfo\" TYPE=\"text\" PARAM=\"{info}\" WIDTH=\"320\" HEIGHT=\"32\" ALIGN=\"left\" "
    "FORMAT=\"FONT_LABEL_S|COLOR_TEXT_DATA_PANE_DIMMED||COLOR_TEXT_DATA_PANE_DIMMED\" TRANSLATE=\"FALSE\">\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"TOP\" OFFSET=\"80\"/>\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"LEFT\" OFFSET=\"148\"/>\n"
    "\t\t\t</data>\n"
    "\t\t\t<data ID=\"separator\" TYPE=\"rectangle\" HEIGHT=\"1\" WIDTH=\"448\" "
    "COLOR=\"COLOR_FILL_DATA_PANE_SEPARATOR\" ALPHA=\"ALPHA_SEPARATOR\">\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"BOTTOM\"/>\n"
    "\t\t\t\t<align TARGET=\"refBox\" ELEMENT_ATTRIBUTE=\"CENTER\"/>\n"
    "\t\t\t</data>\n"
    "\t\t</group>\n";

constexpr std::string_view kFooter =
    "\t</group_definitions>\n"
    "</root>\n";

// The first name of the award's podium list, trimmed; empty when the list is.
std::string_view podium_first_name(const SeasonSnapshot& s, int podium) {
  switch (podium) {
    case 0: return s.ballon_dor_top3.empty() ? "" : core::trim(s.ballon_dor_top3.front().name);
    // The Golden Boy panel takes its name from the Kopa list.
    case 1: return s.kopa_top3.empty() ? "" : core::trim(s.kopa_top3.front().name);
    default: return s.golden_shoe_top3.empty() ? "" : core::trim(s.golden_shoe_top3.front().name);
  }
}

// Example: a final season with 0 appearances counts if it has champions and is dropped if it has
// none. A running season with 0 appearances never counts, champions or not, as the last condition
// then needs app above 0.
bool season_counts(const SeasonSnapshot& s, bool closed) {
  const std::int64_t app = s.user_totals.app;
  return s.final == closed && (app != 0 || !s.champions.empty()) && (app > 0 || closed);
}

// The winner and information texts of one award.
std::pair<std::string, std::string> award_texts(const std::vector<SeasonSnapshot>& seasons, int podium) {
  // A closed season's winner beats a running season's leader, even when the running season is
  // newer.
  if (auto won = pick_award_leader(seasons, podium, true))
    return {shorten_award_name(won->name), "Winner " + won->season->season_label};
  if (auto leads = pick_award_leader(seasons, podium, false)) {
    return {shorten_award_name(leads->name),
            "Leading " + leads->season->season_label + " - " + std::string(kAwards[podium].date)};
  }
  // Neither kind of season has a name, so the date takes the winner's large line and the
  // information line says what it is.
  return {std::string(kAwards[podium].date), "Award date"};
}

// The library folder below the data folder, made where missing; a link below the data
// folder is never followed.
std::optional<core::UniqueFd> library_folder(const fs::path& le_data_dir) {
  auto folder = core::open_folder(le_data_dir);
  if (!folder) return std::nullopt;
  // Each level is opened through the handle of the one above, not by a full path, so a folder
  // renamed meanwhile cannot divert the later steps. Assigning the next handle releases the
  // previous one.
  for (std::string_view name : kLibraryFolders) {
    auto next = core::make_subfolder(folder->get(), std::string(name));
    if (!next) return std::nullopt;
    folder = std::move(next);
  }
  return std::move(*folder);
}

}  // namespace

fs::path award_xml_path(const fs::path& le_data_dir) {
  fs::path p = le_data_dir;
  for (std::string_view name : kLibraryFolders) p /= vnk::core::path_from_utf8(name);
  return p / vnk::core::path_from_utf8(kFileName);
}

// The result points into the given list, so it is valid only while that vector lives unchanged.
std::optional<AwardLeader> pick_award_leader(const std::vector<SeasonSnapshot>& seasons, int podium, bool closed) {
  std::optional<AwardLeader> best;
  for (const SeasonSnapshot& s : seasons) {
    if (!season_counts(s, closed)) continue;
    const std::string_view name = podium_first_name(s, podium);
    if (name.empty()) continue;
    // The comparison includes equality, which is what lets the later of two seasons with the same
    // start win.
    if (!best || s.season_start >= best->season->season_start) best = AwardLeader{&s, std::string(name)};
  }
  return best;
}

// Example: "Maximilian Featherstonehaugh" has 28 characters, over the limit of 22, and becomes "M.
// Featherstonehaugh" with 20. A long name without a blank is simply cut after 22.
std::string shorten_award_name(std::string_view name) {
  const std::u32string trimmed = core::utf8_to_u32(core::trim(name));
  if (trimmed.size() <= kNameLimit) return core::u32_to_utf8(trimmed);
  std::u32string text = trimmed;
  // Splits at the first blank only, so further middle names stay in full until the final cut.
  if (const std::size_t blank = trimmed.find(U' '); blank != std::u32string::npos)
    text = trimmed.substr(0, 1) + U". " + trimmed.substr(blank + 1);
  return core::u32_to_utf8(std::u32string_view(text).substr(0, kNameLimit));
}

std::string xml_escape(std::string_view text) {
  std::string out;
  for (char32_t c : core::utf8_to_u32(text)) {
    switch (c) {
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'"': out += "&quot;"; break;
      default:
        // Tabs and line breaks fall in here too, so an escaped text stays on one line.
        if (c < 0x20 || c == 0x7F) {
          out.push_back(' ');
        } else if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else {
          // Example: U+00E9 becomes "&#233;". This keeps the file within the us-ascii encoding its
          // header declares.
          out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
        }
    }
  }
  return out;
}

std::string award_xml_text(const std::vector<SeasonSnapshot>& seasons) {
  std::string text(kHeader);
  for (std::size_t podium = 0; podium < kAwards.size(); ++podium) {
    const auto [winner, info] = award_texts(seasons, static_cast<int>(podium));
    // One replacement after the other over the whole group, as a name may hold a marker.
    std::string group = core::replace_all(kGroup, "{key}", kAwards[podium].key);
    // The order of the replacements matters: a winner's name containing "{info}" would have it
    // filled by the next step, while "{key}" in a name stays as it is, because that step is
    // already done.
    group = core::replace_all(group, "{award}", xml_escape(kAwards[podium].title));
    group = core::replace_all(group, "{winner}", xml_escape(winner));
    group = core::replace_all(group, "{info}", xml_escape(info));
    text += group;
  }
  text += kFooter;
  // Done once at the very end, so the templates can use plain line feeds; the escaped texts bring
  // in none of their own.
  return core::replace_all(text, "\n", "\r\n");
}

void write_award_xml(const fs::path& le_data_dir, const core::Json& history) {
  if (!history.is_object()) return;
  const auto member = history.find("seasons");
  if (member == history.end()) return;
  const auto seasons = parse_season_list(*member);
  // An unreadable season list or a missing data folder ends the call before any folder is made.
  if (!seasons || !core::is_dir(le_data_dir)) return;
  const std::string text = award_xml_text(*seasons);
  // Read no more than the new text: a longer file differs anyway.
  const auto old = core::read_state_file(award_xml_path(le_data_dir), text.size());
  // An unchanged layout leaves the file untouched and creates no folders, as the library folder is
  // opened only after this.
  if (old && *old == text) return;
  auto folder = library_folder(le_data_dir);
  if (!folder) return;
  // A write cut short leaves its temporary file beside the layout file; it goes with the next.
  (void)core::remove_stale_temporaries_at(folder->get(), std::string(kFileName));
  (void)core::write_file_atomic_at(folder->get(), std::string(kFileName), text);
}

}  // namespace vnk::app
