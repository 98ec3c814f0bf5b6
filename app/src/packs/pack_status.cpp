/*
 * Builds the status answer for the selected pack from its mod files, the installed game,
 * fcsetup.ini and the Live Editor choice. pack_info takes the pack once, gathers the game's
 * versions, picks a Live Editor copy and hands that copy's folder to the checks, so the copy shown
 * is also the copy checked. Facts that cannot be read become null or "unknown" in the answer
 * instead of failing it. The helpers that parse mod headers, versions, addresses and the display
 * mode depend on their input alone and share no state.
 */
#include "packs/pack_status.hpp"

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "program/build_info.hpp"
#include "packs/fcsetup.hpp"
#include "career/file_head.hpp"
#include "packs/le_pick.hpp"
#include "vnk/core/bytes.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/launch/compat.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/launch/pe.hpp"
#include "vnk/launch/preflight.hpp"
#include "vnk/save/save.hpp"

namespace vnk::app {
namespace {

namespace fs = std::filesystem;

// Both mod limits are inclusive while the game limit is not: a mod build of exactly 1000000
// counts, a game build of 1000000 does not.
constexpr std::uint32_t kLowestModBuild = 1000000;
constexpr std::uint32_t kHighestModBuild = 99999999;
constexpr std::uint32_t kLowestGameBuild = 1000000;  // exclusive

// Has the keys of the full answer except `compat` and `display_mode`, so a reader must look at
// `found` before using those two.
core::Json no_pack_status() {
  core::Json check = {
      {"id", "pack"},
      {"level", "error"},
      {"message", fmt::format("Chưa có bản Mod nào. Bấm Thêm bản Mod rồi chọn file RAR vừa tải ở {}.", kSiteHost)},
  };
  return core::Json{
      {"checks", core::Json::array({check})},
      {"found", false},
      {"game_version", nullptr},
      {"live_editor", nullptr},
      {"live_editor_count", 0},
      {"pack", nullptr},
  };
}

template <typename T>
core::Json or_null(const std::optional<T>& v) {
  return v ? core::Json(*v) : core::Json(nullptr);
}

struct GameFacts {
  std::optional<std::string> version;            // the executable's product version
  std::optional<std::string> installer_version;  // __Installer/installerdata.xml
};

// The two versions are read independently, so one may be present without the other; both stay
// empty when no installation is found.
GameFacts game_facts(const launch::PackInfo& pack, const platform::Machine& machine) {
  GameFacts f;
  auto install = launch::find_game_dir(pack.game, machine.registry);
  if (!install) return f;
  if (auto pe = launch::read_pe_version(install->exe)) f.version = launch::product_version_text(*pe);
  f.installer_version = launch::game_version_from_installer(install->dir);
  return f;
}

// Compares the newest build among the pack's mods with the build of the installed game, and adds
// labels for both sides.
core::Json compat_info(const launch::PackInfo& pack, const GameFacts& game, const platform::Machine& machine) {
  std::vector<launch::ModBuildEntry> rows;
  // Mods without a readable build are left out, so `checked` counts the mods that could be judged,
  // not all the mods in the pack.
  for (const fs::path& mod : pack.mods)
    if (auto build = read_mod_build(mod)) rows.push_back({file_name_text(mod), *build});

  std::optional<std::uint32_t> pack_build;
  // The highest build stands for the pack: mods of 1500000 and 1700000 give 1700000. With no rows
  // it stays empty instead of becoming 0.
  for (const auto& r : rows) pack_build = std::max(pack_build.value_or(0), r.build);
  std::optional<std::uint32_t> game_build;
  if (game.version) game_build = game_build_from_version(*game.version);

  // The label from the installer's version is preferred; the executable's build is used only when
  // that gives none. The status below never depends on the labels.
  std::optional<std::string> game_label;
  if (game.installer_version)
    if (auto label = launch::game_build_label(pack.game, *game.installer_version, machine))
      game_label = "TU " + *label;
  if (!game_label && game_build) game_label = launch::pack_build_label(pack.game, *game_build);

  std::optional<std::string> pack_label;
  // A build found in the mods goes before the pack's own `game_tu`.
  if (pack_build)
    pack_label = launch::pack_build_label(pack.game, *pack_build);
  else if (pack.game_tu)
    pack_label = "TU " + *pack.game_tu;

  std::string status = "unknown";
  // With a pack build of 1700000, a game at 1600000 gives "game_old" and a game at 1800000 gives
  // "mod_old". If either build is missing, the status stays "unknown".
  if (pack_build && game_build)
    status = *game_build == *pack_build ? "ok" : *game_build < *pack_build ? "game_old" : "mod_old";

  core::Json older = core::Json::array();
  if (pack_build)
    for (core::Json& row : launch::compat_rows(rows, *pack_build, pack)) older.push_back(std::move(row));

  return core::Json{
      {"checked", rows.size()},
      {"download_url", pack_download_url(pack.root)},
      {"game_build", or_null(game_build)},
      {"game_label", or_null(game_label)},
      {"installer_version", or_null(game.installer_version)},
      {"older_mods_in_pack", std::move(older)},
      {"pack_build", or_null(pack_build)},
      {"pack_label", or_null(pack_label)},
      {"status", status},
  };
}

core::Json display_mode_json(const launch::PackInfo& pack, const AppState& state) {
  // Other editions answer null without looking for the file.
  if (pack.game != core::GameEdition::Fc27) return nullptr;
  auto ini = fcsetup_ini_path(state);
  if (!ini) return nullptr;
  auto text = core::read_file(*ini);
  if (!text || !core::is_valid_utf8(*text)) return nullptr;
  return or_null(display_mode_of(*text));
}

// An unsigned 32-bit decimal: an optional "+", then digits only.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  // Removed by hand because std::from_chars does not accept a leading plus sign.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || !core::is_ascii_digit(s.front())) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Both tests are needed: 4294967296 overflows and sets `ec`, while "12a" parses as 12 but stops
  // before the end.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

core::Json pack_info(const AppState& state, const platform::Machine& machine) {
  // Held for the whole call, so every part of the answer describes the same pack even if the
  // selection changes meanwhile.
  PackPtr pack = current_pack(state);
  if (!pack) return no_pack_status();

  const GameFacts game = game_facts(*pack, machine);
  LiveEditorPick le = live_editor_pick(state, *pack, kChoiceWait, machine);
  core::Json checks = core::Json::array();
  for (core::Json& c : app::preflight_checks(*pack, le.dir, machine)) checks.push_back(std::move(c));

  return core::Json{
      {"checks", std::move(checks)},
      {"compat", compat_info(*pack, game, machine)},
      {"display_mode", display_mode_json(*pack, state)},
      {"found", true},
      {"game_version", or_null(game.version)},
      {"live_editor", le.chosen ? std::move(*le.chosen) : core::Json(nullptr)},
      {"live_editor_count", le.found},
      {"pack", launch::pack_json(*pack)},
  };
}

std::optional<std::uint32_t> read_mod_build(const fs::path& mod_file) {
  std::array<unsigned char, 64> head{};
  std::ptrdiff_t n = read_file_head(mod_file, reinterpret_cast<char*>(head.data()), head.size());
  // The count is signed, so a negative result is turned away here too. The buffer starts zeroed,
  // so bytes beyond the end of a short file read as zero.
  if (n < 20) return std::nullopt;
  if (head[0] != 'F' || head[1] != 'E' || head[2] != 'T' || head[3] != 'M') return std::nullopt;
  // The limit of 51 keeps the read below inside the 64-byte buffer: 9 + 51 = 60, and the four
  // bytes 60 to 63 are its last.
  if (head[4] < 2 || head[5] > 51) return std::nullopt;
  const std::size_t at = 9 + head[5];
  const std::uint32_t build = core::ByteReader(head).u32_at(at);
  if (build < kLowestModBuild || build > kHighestModBuild) return std::nullopt;
  return build;
}

std::optional<std::uint32_t> game_build_from_version(std::string_view version) {
  // "1.0.1600000.5" gives 1600000; "1.0" has too few pieces and gives none.
  auto pieces = core::split(version, '.');
  if (pieces.size() < 3) return std::nullopt;
  auto build = parse_u32(pieces[2]);
  if (!build || *build <= kLowestGameBuild) return std::nullopt;
  return build;
}

std::string site_root_url() { return fmt::format("https://{}/", kSiteHost); }

bool is_site_address(std::string_view url) {
  const std::string root = site_root_url();
  if (url.find('"') != std::string_view::npos) return false;
  if (url == std::string_view(root).substr(0, root.size() - 1)) return true;
  // The root ends in "/", so a longer host name that merely begins with the site's name does not
  // match.
  return url.starts_with(root) && url.size() > root.size();
}

std::string pack_download_url(const fs::path& root) {
  std::error_code ec;
  // A folder that cannot be opened, or an error while stepping, ends the loop and leads to the
  // site root. The iteration order is unspecified, so with several acceptable files any of them
  // may come first.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!core::ascii_iequals(core::path_text(it->path().extension()), ".url")) continue;
    auto text = core::read_file(it->path());
    if (!text || !core::is_valid_utf8(*text)) continue;
    for (std::string_view line : core::split(*text, '\n')) {
      line = core::trim(line);
      if (!line.starts_with("URL=")) continue;
      std::string_view value = core::trim(line.substr(4));
      if (is_site_address(value)) return std::string(value);
      // Only the first "URL=" line of a file counts; if its address is not accepted, the search
      // goes on with the next file.
      break;
    }
  }
  return site_root_url();
}

std::optional<std::string> display_mode_of(std::string_view fcsetup_text) {
  auto full = read_ini_int(fcsetup_text, "FULLSCREEN");
  if (!full) return std::nullopt;
  // Tested before FULLSCREEN's value, so when both are 1 the answer is "borderless". A missing key
  // compares unequal to 1 and falls through.
  if (read_ini_int(fcsetup_text, "WINDOWED_BORDERLESS") == 1) return "borderless";
  return *full == 1 ? "fullscreen" : "windowed";
}

LiveEditorPick live_editor_pick(const AppState& state, const launch::PackInfo& pack, std::chrono::nanoseconds max_wait,
                                const platform::Machine& machine) {
  const launch::LiveEditorSelection selection =
      choose_live_editor_after_search(state, &pack, max_wait, machine);
  LiveEditorPick pick;
  // Set even when no copy was chosen, so the count can be above zero while `chosen` is empty.
  pick.found = selection.count;
  if (selection.choice) {
    pick.chosen = launch::live_editor_choice_json(*selection.choice);
    pick.dir = selection.choice->dir;
  }
  return pick;
}

std::vector<core::Json> preflight_checks(const launch::PackInfo& pack, const std::optional<fs::path>& le_dir,
                                         const platform::Machine& machine) {
  std::vector<core::Json> items;
  for (const launch::PreflightItem& item : launch::preflight_checks(pack, le_dir, machine, save::squad_crc_holds)) {
    items.push_back(core::Json{{"id", item.id}, {"level", launch::preflight_level_text(item.level)}, {"message", item.message}});
  }
  return items;
}

}  // namespace vnk::app
