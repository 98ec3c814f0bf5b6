/*
 * Names game builds by their title-update labels and lists the mods built below a given build. The
 * installed version is text cut from the installer's XML; its label comes from a built-in table
 * per edition, then from Live Editor's version info when the table has no row for it. Mod builds
 * are plain numbers with a table of their own, which also labels the rows of older mods. No state
 * is kept between calls.
 */
#include "vnk/launch/compat.hpp"

#include <array>
#include <span>

#include <fmt/format.h>

#include "le_choice.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/launch/env.hpp"

namespace vnk::launch {
namespace {

struct BuildLabel {
  std::string_view build;
  std::string_view label;
};

constexpr std::array<BuildLabel, 29> kFc26Builds{{
    {"1.0.139.20381", "1.6.6"}, {"1.0.138.57785", "1.6.5"}, {"1.0.138.16746", "1.6.4"},
    {"1.0.137.49763", "1.6.3"}, {"1.0.136.57334", "1.6.2"}, {"1.0.136.44486", "1.6.1"},
    {"1.0.136.4893", "1.6.0"},  {"1.0.135.54147", "1.5.6"}, {"1.0.135.39173", "1.5.5"},
    {"1.0.134.63314", "1.5.4"}, {"1.0.134.1759", "1.5.3"},  {"1.0.133.58379", "1.5.2"},
    {"1.0.133.14157", "1.5.1"}, {"1.0.132.29676", "1.5.0"}, {"1.0.131.50017", "1.4.3"},
    {"1.0.131.24706", "1.4.2"}, {"1.0.130.35129", "1.4.1"}, {"1.0.130.16994", "1.4.0"},
    {"1.0.129.30822", "1.3.0"}, {"1.0.129.25108", "1.2.1"}, {"1.0.129.4059", "1.2.0"},
    {"1.0.129.1902", "1.1.3"},  {"1.0.128.63165", "1.1.2"}, {"1.0.128.60171", "1.1.1"},
    {"1.0.128.37607", "1.1.0"}, {"1.0.128.29120", "1.0.4"}, {"1.0.128.17361", "1.0.3"},
    {"1.0.128.4697", "1.0.2"},  {"1.0.127.59053", "Vanilla"},
}};

constexpr std::array<BuildLabel, 9> kFc27Builds{{
    {"1.0.143.11438", "1.3.0"}, {"1.0.142.20665", "1.2.1"}, {"1.0.142.12546", "1.2.0"},
    {"1.0.141.46637", "1.1.0"}, {"1.0.141.12554", "1.0.4"}, {"1.0.140.64835", "1.0.3"},
    {"1.0.140.62280", "1.0.2"}, {"1.0.140.52122", "1.0.1"}, {"1.0.140.25370", "1.0.0"},
}};

struct ModBuildLabel {
  std::uint32_t build;
  core::GameEdition edition;
  std::string_view label;
};

constexpr std::array<ModBuildLabel, 4> kModBuilds{{
    {9318658, core::GameEdition::Fc27, "1.2.0"},
    {9326777, core::GameEdition::Fc27, "1.2.1"},
    {9383086, core::GameEdition::Fc27, "1.3.0"},
    {9129885, core::GameEdition::Fc26, "1.6.6"},
}};

}  // namespace

// Searches the text instead of parsing the XML: a gameVersion element with version="1.0.140.25370"
// gives 1.0.140.25370. An unreadable file, invalid UTF-8 or a missing piece gives none, while an
// empty attribute value gives an empty string.
std::optional<std::string> game_version_from_installer(const fs::path& game_dir) {
  auto bytes = core::read_file(game_dir / "__Installer" / "installerdata.xml");
  if (!bytes || !core::is_valid_utf8(*bytes)) return std::nullopt;
  const std::string_view text = *bytes;
  const auto element = text.find("<gameVersion");
  if (element == std::string_view::npos) return std::nullopt;
  constexpr std::string_view kAttribute = "version=\"";
  const auto attribute = text.find(kAttribute, element);
  if (attribute == std::string_view::npos) return std::nullopt;
  const auto value = attribute + kAttribute.size();
  const auto close = text.find('"', value);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(value, close - value));
}

std::optional<std::string> game_build_label(core::GameEdition edition, std::string_view build_text,
                                            const platform::Machine& machine) {
  // The two tables differ in length and so in type; the spans give both branches one common type.
  const auto table = edition == core::GameEdition::Fc26 ? std::span<const BuildLabel>(kFc26Builds)
                                                  : std::span<const BuildLabel>(kFc27Builds);
  for (const BuildLabel& row : table) {
    // The whole text must match, so a build that differs from a row only in its last part still
    // goes on to version_info.json.
    if (row.build == build_text) return std::string(row.label);
  }
  auto info = read_le_version_info(edition, machine);
  if (!info) return std::nullopt;
  return le_game_version_label(*info, build_text);
}

std::string pack_build_label(core::GameEdition edition, std::uint32_t build) {
  for (const ModBuildLabel& row : kModBuilds) {
    // Edition and number must both match: build 9318658 gives "TU 1.2.0" for Fc27, but the
    // texts::mod_build wording for Fc26.
    if (row.edition == edition && row.build == build) return fmt::format("TU {}", row.label);
  }
  return texts::mod_build(build);
}

std::vector<core::Json> compat_rows(const std::vector<ModBuildEntry>& entries, std::uint32_t threshold,
                                    const PackInfo& pack) {
  std::vector<core::Json> rows;
  for (const ModBuildEntry& e : entries) {
    // A mod at the threshold itself gets no row: with threshold 9326777, build 9318658 is listed
    // and build 9326777 is not.
    if (e.build >= threshold) continue;
    rows.push_back(core::Json{{"build", e.build}, {"label", pack_build_label(pack.game, e.build)}, {"name", e.name}});
  }
  return rows;
}

}  // namespace vnk::launch
