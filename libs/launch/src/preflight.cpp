/*
 * Runs the checks made before a launch and returns them as a list of items, each with an id, a
 * level and a message. preflight_checks takes the process list once, then asks the small item
 * builders and the shared lookups in a fixed order, and leaves out checks that depend on something
 * not found. The version check is the most involved: it compares the numbers in the pack's
 * title-update mark with the executable's file version. The code here only reports; what a level
 * leads to is up to the caller.
 */
#include "preflight_version.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "env_queries.hpp"
#include "mod_library.hpp"
#include "pack_files.hpp"
#include "pe_version.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/launch/env.hpp"
#include "vnk/launch/le.hpp"

namespace vnk::launch {
namespace {

using L = PreflightLevel;

// Image names compare only at equal byte length, then ignoring ASCII case.
bool is_running(const std::vector<std::string>& names, std::string_view image) {
  for (const std::string& n : names) {
    if (n.size() == image.size() && core::ascii_iequals(n, image)) return true;
  }
  return false;
}

using core::is_file;

PreflightItem mod_manager_exe_item(const PackInfo& pack) {
  auto exe = find_entry_ignoring_case(pack.mm_dir, kModManagerExe);
  // The entry must also be a file, so a folder of that name still counts as missing. The error
  // text names the path where the program was expected.
  if (exe && is_file(*exe)) return {"mod_manager_exe", L::Ok, texts::kCheckModManagerFound};
  return {"mod_manager_exe", L::Error, texts::mod_manager_missing(core::path_text(pack.mm_dir / core::path_from_utf8(kModManagerExe)))};
}

PreflightItem live_editor_item(const PackInfo& pack, const std::optional<fs::path>& live_editor_dir) {
  // A given folder takes the place of the pack's own copy: when it holds no launcher the result is
  // a warning, even if pack.has_live_editor is true.
  const bool found = live_editor_dir ? launcher_in_dir(*live_editor_dir).has_value() : pack.has_live_editor;
  if (found) return {"live_editor", L::Ok, texts::kCheckLeFound};
  return {"live_editor", L::Warn, texts::kCheckLeMissing};
}

PreflightItem same_drive_item(const PackInfo& pack, const ModLibrary& library) {
  auto pack_drive = core::path_drive(pack.root);
  auto library_drive = core::path_drive(library.path);
  // Warns only when both drives are known and differ. A path without a drive gives nothing to
  // compare and passes.
  if (pack_drive && library_drive && !core::ascii_iequals(*pack_drive, *library_drive)) {
    return {"same_drive", L::Warn, texts::kCheckOtherDrive};
  }
  return {"same_drive", L::Ok, texts::kCheckSameDrive};
}

PreflightItem squads_item(const PackInfo& pack, const SquadCrcCheck& crc_holds) {
  std::vector<std::string> bad;
  // All failing files are gathered first so that one warning names every one of them.
  for (const fs::path& squad : pack.squads) {
    if (!crc_holds(squad)) bad.push_back(core::path_text(squad.filename()));
  }
  if (!bad.empty()) {
    return {"squads_crc", L::Warn, texts::check_squads_bad_crc(fmt::join(bad, ", "))};
  }
  return {"squads_crc", L::Ok, texts::check_squads_good(pack.squads.size())};
}

}  // namespace

std::string_view preflight_level_text(PreflightLevel level) {
  switch (level) {
    case L::Ok:
      return "ok";
    case L::Warn:
      return "warn";
    // Error leaves the switch instead of returning, so a value outside the enum also reads as
    // "error" and the function returns on every path.
    case L::Error:
      break;
  }
  return "error";
}

core::OrderedJson preflight_item_json(const PreflightItem& item) {
  core::OrderedJson j = core::OrderedJson::object();
  j["id"] = item.id;
  j["level"] = preflight_level_text(item.level);
  j["message"] = item.message;
  return j;
}

std::vector<std::uint32_t> tu_numbers(std::string_view tu) {
  std::vector<std::uint32_t> out;
  std::size_t i = 0;
  while (i < tu.size()) {
    if (!core::is_ascii_digit(tu[i])) {
      ++i;
      continue;
    }
    std::uint32_t value = 0;
    bool too_big = false;
    // The whole run is consumed even after it has grown too big; stopping early would make its
    // remaining digits look like a new number. "1.70000.3" gives 1 and 3.
    for (; i < tu.size() && core::is_ascii_digit(tu[i]); ++i) {
      value = value * 10 + static_cast<std::uint32_t>(tu[i] - '0');
      if (value > 65535) {
        too_big = true;
        value = 65536;  // stays above the limit however long the run is
      }
    }
    if (!too_big) out.push_back(value);
  }
  return out;
}

bool tu_matches_file_version(const std::vector<std::uint32_t>& tu, const std::array<std::uint16_t, 4>& file_version) {
  if (tu.empty() || tu.size() > file_version.size()) return false;
  for (std::size_t i = 0; i < file_version.size(); ++i) {
    const std::uint32_t expected = i < tu.size() ? tu[i] : 0;
    if (file_version[i] != expected) return false;
  }
  return true;
}

PreflightItem game_version_item(std::string_view exe_name, const fs::path& exe_path,
                                const std::expected<PeVersion, LaunchError>& version,
                                const std::optional<std::string>& game_tu) {
  const std::string_view id = "game_version";
  // An unreadable version is reported at level Ok with the reason in the message: without a
  // reading there is no mismatch to warn about.
  if (!version) {
    return {std::string(id), L::Ok,
            texts::check_version_unread(core::path_text(exe_path), launch_error_display(version.error()))};
  }
  const std::string fv = version_numbers_text(version->file_version);
  const std::string pv = product_version_text(*version);
  if (!game_tu) {
    return {std::string(id), L::Ok, texts::check_version_no_tu(exe_name, fv, pv)};
  }
  const std::string& tu = *game_tu;
  if (version->file_version == std::array<std::uint16_t, 4>{1, 0, 0, 0}) {
    return {std::string(id), L::Ok, texts::check_version_fixed_file_version(exe_name, fv, pv, tu)};
  }
  const std::vector<std::uint32_t> numbers = tu_numbers(tu);
  if (numbers.empty()) {
    return {std::string(id), L::Ok, texts::check_version_tu_unreadable(exe_name, fv, pv, tu)};
  }
  if (tu_matches_file_version(numbers, version->file_version)) {
    return {std::string(id), L::Ok, texts::check_version_matches(exe_name, fv, tu)};
  }
  // Reached only with a readable version, a mark containing usable numbers and a real difference
  // between them; it is the one warning this check can give.
  return {std::string(id), L::Warn, texts::check_version_differs(exe_name, fv, pv, tu)};
}

std::vector<PreflightItem> preflight_checks(const PackInfo& pack, const std::optional<fs::path>& live_editor_dir,
                                            const platform::Machine& machine, const SquadCrcCheck& squad_crc_holds) {
  // One snapshot serves both the mod manager check and the game check, so the two answers describe
  // the same moment.
  const std::vector<std::string> processes = running_process_names(machine.processes);
  const std::string_view exe = core::game_exe_name(pack.game);
  std::vector<PreflightItem> items;

  if (is_running(processes, kModManagerExe)) {
    items.push_back({"mod_manager_running", L::Error, texts::kModManagerRunning});
  } else {
    items.push_back({"mod_manager_running", L::Ok, texts::kCheckModManagerNotRunning});
  }
  items.push_back(mod_manager_exe_item(pack));
  items.push_back(live_editor_item(pack, live_editor_dir));

  // The drive comparison needs a library path, so without a library there is a single warning and
  // no same_drive item.
  if (auto library = find_mod_library(pack, machine)) {
    items.push_back({"mod_library", L::Ok,
                     texts::check_library_found(core::path_text(library->path), report_label(library->source))});
    items.push_back(same_drive_item(pack, *library));
  } else {
    items.push_back({"mod_library", L::Warn, texts::kCheckNoLibrary});
  }

  if (is_running(processes, exe)) {
    items.push_back({"game_running", L::Warn, texts::check_game_running(exe)});
  } else {
    items.push_back({"game_running", L::Ok, texts::check_game_not_running(exe)});
  }

  // The version is read from the executable that the folder search returned, so game_version is
  // absent from the list when no folder is found.
  if (auto game = find_game_dir(pack.game, machine.registry)) {
    items.push_back({"game_dir", L::Ok, texts::check_game_folder(core::path_text(game->dir))});
    items.push_back(game_version_item(exe, game->exe, read_pe_version(game->exe), pack.game_tu));
  } else {
    items.push_back({"game_dir", L::Warn, texts::check_no_game_folder(core::edition_code(pack.game))});
  }

  // A pack without squads gets no item at all, which also keeps the text from reporting zero good
  // files.
  if (!pack.squads.empty()) items.push_back(squads_item(pack, squad_crc_holds));
  return items;
}

}  // namespace vnk::launch
